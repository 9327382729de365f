# The export list lives in include/tessary.def: one "NAME=NAME@BYTES @ORDINAL"
# line per entry point. Everything else derives from it: the Linux version
# script (written into the build tree) and the export checks, which read the
# same file through tessary_read_exports().
#
# tessary_read_exports(DEF_FILE) sets, in the caller's scope,
#   TESSARY_EXPORT_NAMES      VX_GetCurveTable;VX_Stroke;...  (in file order)
#   TESSARY_EXPORT_ORDINALS   1;2;...                         (same order)
#   TESSARY_EXPORT_BYTES      8;68;...  (stdcall argument bytes, same order)
function(tessary_read_exports def_file)
  file(STRINGS ${def_file} lines REGEX "^[ \t]*[A-Za-z_][A-Za-z0-9_]*=[A-Za-z_][A-Za-z0-9_]*@[0-9]+[ \t]+@[0-9]+")
  set(names "")
  set(ordinals "")
  set(bytes "")
  foreach(line ${lines})
    string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*)=[A-Za-z_][A-Za-z0-9_]*@([0-9]+)[ \t]+@([0-9]+)" m "${line}")
    list(APPEND names ${CMAKE_MATCH_1})
    list(APPEND bytes ${CMAKE_MATCH_2})
    list(APPEND ordinals ${CMAKE_MATCH_3})
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "no exports found in ${def_file}")
  endif()
  set(TESSARY_EXPORT_NAMES ${names} PARENT_SCOPE)
  set(TESSARY_EXPORT_ORDINALS ${ordinals} PARENT_SCOPE)
  set(TESSARY_EXPORT_BYTES ${bytes} PARENT_SCOPE)
endfunction()

# Run as a script (cmake -P) only the function above is wanted.
if(CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

set(TESSARY_DEF_FILE ${CMAKE_CURRENT_LIST_DIR}/../include/tessary.def)
get_filename_component(TESSARY_DEF_FILE ${TESSARY_DEF_FILE} ABSOLUTE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TESSARY_DEF_FILE})
tessary_read_exports(${TESSARY_DEF_FILE})

set(map "{\n  global:\n")
foreach(name ${TESSARY_EXPORT_NAMES})
  string(APPEND map "    ${name};\n")
endforeach()
string(APPEND map "  local:\n    *;\n};\n")
set(TESSARY_EXPORTS_MAP ${PROJECT_BINARY_DIR}/tessary-exports.map)
file(CONFIGURE OUTPUT ${TESSARY_EXPORTS_MAP} CONTENT "${map}")
