# Warning flags shared by every target of the project.
function(corvessa_set_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
        -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
        -Wnull-dereference -Wdouble-promotion -Wimplicit-fallthrough)
    if(CORVESSA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
        # GCC 12 at -O3 warns of overlapping copies and null pointers inside std::string and
        # std::vector code that has neither; a release build reports them without failing.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Release")
            target_compile_options(${target} PRIVATE
                -Wno-error=restrict -Wno-error=null-dereference)
        endif()
    endif()
endfunction()
