# What `cmake --install BUILD --prefix P` puts into P, whatever else is built:
#   include/tessary.h
#   Linux:   lib/libtessary.so.MAJOR.MINOR.PATCH, its soname link
#            libtessary.so.MAJOR and the link libtessary.so for the linker
#   Windows: bin/Tessary.dll, lib/libTessary.dll.a (MinGW), lib/Tessary.lib
#            (MSVC), lib/Tessary.def, README.txt
#   lib/pkgconfig/tessary.pc
#   lib/cmake/Tessary/TessaryConfig.cmake and TessaryConfigVersion.cmake:
#            find_package(Tessary CONFIG) gives the target Tessary::tessary
# The layer-styles library beside it (style/):
#   include/tessary_style.h, share/tessary/presets/*.json
#   Linux:   lib/libtessary-style.so.MAJOR.MINOR.PATCH and its links
#   Windows: bin/TessaryStyle.dll, lib/libTessaryStyle.dll.a, lib/TessaryStyle.lib,
#            lib/TessaryStyle.def
#   lib/pkgconfig/tessary-style.pc; the CMake target Tessary::tessary_style
# The tool installs itself (tools/CMakeLists.txt) into bin/ when it is built.
# Every version below is PROJECT_VERSION, set once in project().
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TESSARY_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tessary)

install(TARGETS tessary
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/tessary.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS tessary_style
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/tessary_style.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${TESSARY_STYLE_PRESETS} DESTINATION ${CMAKE_INSTALL_DATADIR}/tessary/presets)

if(WIN32)
  # The DLL's version resource: file and product version from PROJECT_VERSION.
  enable_language(RC)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/tessary.rc.in ${PROJECT_BINARY_DIR}/tessary.rc @ONLY)
  target_sources(tessary PRIVATE ${PROJECT_BINARY_DIR}/tessary.rc)

  # The import library for MSVC hosts, from the module definition: each entry
  # point as the stdcall symbol an MSVC caller references (_VX_Stroke@68 and
  # __imp__VX_Stroke@68), bound to the undecorated export.
  find_program(TESSARY_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-16 llvm-dlltool-15 llvm-dlltool-14)
  if(TESSARY_LLVM_DLLTOOL)
    set(TESSARY_MSVC_IMPLIB ${PROJECT_BINARY_DIR}/lib/Tessary.lib)
    add_custom_command(OUTPUT ${TESSARY_MSVC_IMPLIB}
      COMMAND ${TESSARY_LLVM_DLLTOOL} -m i386 -k -d ${PROJECT_BINARY_DIR}/tessary-implib.def -D Tessary.dll
              -l ${TESSARY_MSVC_IMPLIB}
      DEPENDS ${PROJECT_BINARY_DIR}/tessary-implib.def ${TESSARY_DEF_FILE}
      COMMENT "MSVC import library Tessary.lib" VERBATIM)
    set(TESSARY_STYLE_MSVC_IMPLIB ${PROJECT_BINARY_DIR}/lib/TessaryStyle.lib)
    add_custom_command(OUTPUT ${TESSARY_STYLE_MSVC_IMPLIB}
      COMMAND ${TESSARY_LLVM_DLLTOOL} -m i386 -k -d ${TESSARY_STYLE_IMPLIB_DEF} -D TessaryStyle.dll
              -l ${TESSARY_STYLE_MSVC_IMPLIB}
      DEPENDS ${TESSARY_STYLE_IMPLIB_DEF} ${TESSARY_STYLE_DEF_FILE}
      COMMENT "MSVC import library TessaryStyle.lib" VERBATIM)
    add_custom_target(tessary_msvc_implib ALL DEPENDS ${TESSARY_MSVC_IMPLIB} ${TESSARY_STYLE_MSVC_IMPLIB})
    install(FILES ${TESSARY_MSVC_IMPLIB} ${TESSARY_STYLE_MSVC_IMPLIB} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  else()
    message(WARNING "llvm-dlltool not found (Debian package llvm): no Tessary.lib for MSVC hosts")
  endif()
  install(FILES ${TESSARY_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME Tessary.def)
  install(FILES ${TESSARY_STYLE_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME TessaryStyle.def)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/README-windows.txt.in ${PROJECT_BINARY_DIR}/README-windows.txt @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/README-windows.txt DESTINATION . RENAME README.txt)

  # The release archive tessary-VERSION-win32.zip: the install tree of this
  # build under one folder of the same name.
  find_program(TESSARY_ZIP zip)
  set(TESSARY_RELEASE_NAME tessary-${PROJECT_VERSION}-win32)
  set(stage ${PROJECT_BINARY_DIR}/release)
  add_custom_target(tessary_release
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}/${TESSARY_RELEASE_NAME} ${PROJECT_BINARY_DIR}/${TESSARY_RELEASE_NAME}.zip
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${stage}/${TESSARY_RELEASE_NAME}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${TESSARY_ZIP} -q -r -X
            ${PROJECT_BINARY_DIR}/${TESSARY_RELEASE_NAME}.zip ${TESSARY_RELEASE_NAME}
    COMMENT "Release archive ${TESSARY_RELEASE_NAME}.zip"
    VERBATIM)
  add_dependencies(tessary_release tessary tessary_style)
  if(TARGET tessary_msvc_implib)
    add_dependencies(tessary_release tessary_msvc_implib)
  endif()
  if(NOT TESSARY_ZIP)
    message(WARNING "zip not found (Debian package zip): the target tessary_release cannot run")
  endif()
endif()

# pkg-config: relocatable, paths relative to the .pc file's own folder.
file(RELATIVE_PATH TESSARY_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" TESSARY_PC_TO_PREFIX "${TESSARY_PC_TO_PREFIX}")
if(WIN32)
  set(TESSARY_PC_LIBNAME Tessary)
else()
  set(TESSARY_PC_LIBNAME tessary)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/tessary.pc.in ${PROJECT_BINARY_DIR}/tessary.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tessary.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(WIN32)
  set(TESSARY_STYLE_PC_LIBNAME TessaryStyle)
else()
  set(TESSARY_STYLE_PC_LIBNAME tessary-style)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/tessary-style.pc.in ${PROJECT_BINARY_DIR}/tessary-style.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tessary-style.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# CMake package: an imported target made from the installed files.
file(RELATIVE_PATH TESSARY_CONFIG_TO_PREFIX /${TESSARY_PACKAGE_DIR} /)
string(REGEX REPLACE "/$" "" TESSARY_CONFIG_TO_PREFIX "${TESSARY_CONFIG_TO_PREFIX}")
if(WIN32)
  set(TESSARY_IMPORTED_LOCATION ${CMAKE_INSTALL_BINDIR}/Tessary.dll)
  set(TESSARY_IMPORTED_IMPLIB ${CMAKE_INSTALL_LIBDIR}/libTessary.dll.a)
  set(TESSARY_IMPORTED_SONAME "")
  set(TESSARY_STYLE_IMPORTED_LOCATION ${CMAKE_INSTALL_BINDIR}/TessaryStyle.dll)
  set(TESSARY_STYLE_IMPORTED_IMPLIB ${CMAKE_INSTALL_LIBDIR}/libTessaryStyle.dll.a)
  set(TESSARY_STYLE_IMPORTED_SONAME "")
else()
  set(TESSARY_STYLE_IMPORTED_LOCATION ${CMAKE_INSTALL_LIBDIR}/libtessary-style.so.${PROJECT_VERSION})
  set(TESSARY_STYLE_IMPORTED_IMPLIB "")
  set(TESSARY_STYLE_IMPORTED_SONAME libtessary-style.so.${PROJECT_VERSION_MAJOR})
  set(TESSARY_IMPORTED_LOCATION ${CMAKE_INSTALL_LIBDIR}/libtessary.so.${PROJECT_VERSION})
  set(TESSARY_IMPORTED_IMPLIB "")
  set(TESSARY_IMPORTED_SONAME libtessary.so.${PROJECT_VERSION_MAJOR})
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/TessaryConfig.cmake.in ${PROJECT_BINARY_DIR}/TessaryConfig.cmake @ONLY)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TessaryConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TessaryConfig.cmake ${PROJECT_BINARY_DIR}/TessaryConfigVersion.cmake
        DESTINATION ${TESSARY_PACKAGE_DIR})
