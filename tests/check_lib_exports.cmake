# The MSVC import library Tessary.lib offers each entry point of
# include/tessary.def under the symbols an MSVC caller of a stdcall function
# references (_VX_Stroke@68 and __imp__VX_Stroke@68), bound to the
# undecorated export name (VX_Stroke) of Tessary.dll.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/TessaryExports.cmake)
tessary_read_exports(${DEF})
execute_process(COMMAND ${READOBJ} ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${READOBJ} failed on ${LIB}")
endif()
# One block per import member: "File: Tessary.dll", "Format: COFF-import-file",
# "Type: code", "Name type: undecorate", then its symbols.
string(REGEX MATCHALL "Format: COFF-import-file\nType: [a-z]+\nName type: [a-z]+\n(Symbol: [^\n]+\n)+" members "${out}")
set(failures "")
list(LENGTH members member_count)
list(LENGTH TESSARY_EXPORT_NAMES export_count)
if(NOT member_count EQUAL export_count)
  list(APPEND failures "${export_count} import members (got ${member_count})")
endif()
if(NOT out MATCHES "File: Tessary.dll\n")
  list(APPEND failures "imports from Tessary.dll")
endif()
foreach(name bytes IN ZIP_LISTS TESSARY_EXPORT_NAMES TESSARY_EXPORT_BYTES)
  set(wanted "Format: COFF-import-file\nType: code\nName type: undecorate\nSymbol: __imp__${name}@${bytes}\nSymbol: _${name}@${bytes}\n")
  list(FIND members "${wanted}" at)
  if(at LESS 0)
    list(APPEND failures "__imp__${name}@${bytes} and _${name}@${bytes}, code, bound to ${name}")
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n  " f "${failures}")
  message(FATAL_ERROR "import library checks failed:\n  ${f}\n${out}")
endif()
message(STATUS "Tessary.lib: ${export_count} stdcall imports bound to undecorated names")
