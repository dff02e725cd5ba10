# Warning flags shared by every target of the project.
function(corvessa_set_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
        -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
        -Wnull-dereference -Wdouble-promotion -Wimplicit-fallthrough)
    if(CORVESSA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
