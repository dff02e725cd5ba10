# Installation beyond the programs themselves (desktop entry, icon, AppStream metadata, manual
# pages, documentation) and the Debian package made by `cpack -G DEB`.
#
# Included at the end of the top-level CMakeLists.txt, so that every target exists by then.
# The programs install themselves: cli/ and ui/ hold their install(TARGETS) rules.

# The version, dates, names and addresses in the files below come from the variables at the top
# of the top-level CMakeLists.txt: the files are configured, never edited by hand. The application
# id (CORVESSA_APP_ID) names the desktop entry, the icon and the metadata alike.

set(corvessa_packaging_src ${PROJECT_SOURCE_DIR}/packaging)
set(corvessa_packaging_bin ${PROJECT_BINARY_DIR}/packaging)

# Manual pages: the facts go in, then they are gzipped as Debian wants them. Both steps
# run at configure time, so `cmake --install` and CPack find them without a build target.
function(corvessa_add_man_page name)
    configure_file(${corvessa_packaging_src}/${name}.1.in ${corvessa_packaging_bin}/${name}.1
                   @ONLY)
    file(ARCHIVE_CREATE OUTPUT ${corvessa_packaging_bin}/${name}.1.gz
         PATHS ${corvessa_packaging_bin}/${name}.1
         FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9 MTIME 0)
    install(FILES ${corvessa_packaging_bin}/${name}.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

corvessa_add_man_page(corvessa-decode)

if(TARGET corvessa)
    # Qt's project setup gives programs a run path into ../lib for bundled libraries; Corvessa
    # bundles none and takes the system's, so the installed program carries no run path.
    set_property(TARGET corvessa PROPERTY INSTALL_RPATH "")
    corvessa_add_man_page(corvessa)
    install(FILES ${corvessa_packaging_src}/${CORVESSA_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    configure_file(${corvessa_packaging_src}/${CORVESSA_APP_ID}.metainfo.xml.in
                   ${corvessa_packaging_bin}/${CORVESSA_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${corvessa_packaging_bin}/${CORVESSA_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    # The window's own 64 × 64 icon, drawn by about/art/draw_art.cpp.
    install(FILES ${PROJECT_SOURCE_DIR}/about/art/corvessa_icon.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
            RENAME ${CORVESSA_APP_ID}.png)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/examples/sample.log
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
configure_file(${corvessa_packaging_src}/copyright.in ${corvessa_packaging_bin}/copyright @ONLY)
install(FILES ${corvessa_packaging_bin}/copyright ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvessa)
set(CPACK_PACKAGE_VENDOR "${CORVESSA_AUTHOR}")
set(CPACK_PACKAGE_CONTACT "${CORVESSA_AUTHOR} <${CORVESSA_MAIL}>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${CORVESSA_HOMEPAGE_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "decoder and viewer for the CW beacon of two cubesats")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvessa is for radio amateurs who copy the Morse (CW) telemetry beacon of the
cubesats BeEagleSAT (ON01TR) and DAVURAVA (ON02TR). Received beacon lines are
decoded as they are typed or pasted into a window that shows the calibrated
channels of a frame and plots any channel over all frames; the window saves
a PNG picture of it.
.
The command-line tool corvessa-decode turns saved logs, and recordings of the
beacon's sound (WAV, FLAC, Ogg Vorbis, MP3), into CSV, JSON Lines, a table or
a text copy for scripts and spreadsheets.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (from dpkg-dev) finds the libraries' packages: Qt 6, QCustomPlot, libimagequant,
# libsndfile, the C++ runtime. libsndfile is named too: the batch tool reads sound files with it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Morse decoder's FFT library is named as well, and Qt Multimedia, which the window listens
# to sound cards with, and the certificates that forwarding checks servers against;
# dpkg-shlibdeps appends what it finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsndfile1 (>= 1.2), libfftw3-single3, ca-certificates")
if(TARGET corvessa)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6multimedia6")
endif()
# The window's layout is measured for Liberation Sans where the Windows fonts are missing.
if(TARGET corvessa)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/build-[^/]*/")

include(CPack)

if(BUILD_TESTING)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/package ${PROJECT_BINARY_DIR}/tests/package)
endif()
