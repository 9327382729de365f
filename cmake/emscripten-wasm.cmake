# WebAssembly build with Debian's Emscripten (package emscripten): the
# library as a static archive, the tests and the digest program as node
# programs. The grouped kernels run their SSE2 form through Emscripten's SSE2
# headers on wasm SIMD128 (-msimd128 -msse2, added in CMakeLists.txt unless
# TESSARY_SCALAR_GROUPS is set); the AVX2 forms are left out.
#   cmake -S . -B build/wasm -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten-wasm.cmake
if(NOT EMSCRIPTEN_ROOT_PATH)
  find_program(TESSARY_EM_CONFIG em-config)
  if(TESSARY_EM_CONFIG)
    execute_process(COMMAND ${TESSARY_EM_CONFIG} EMSCRIPTEN_ROOT OUTPUT_VARIABLE EMSCRIPTEN_ROOT_PATH
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT EMSCRIPTEN_ROOT_PATH)
    set(EMSCRIPTEN_ROOT_PATH /usr/share/emscripten)
  endif()
endif()
include(${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake)

# Programs run under node load their wasm file synchronously from disk (the
# asynchronous loader of this Emscripten release takes node's fetch for a
# browser's and fails on a file path), and may grow their memory.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node -fwasm-exceptions -mbulk-memory")

# The styles library refuses documents by throwing and catching C++
# exceptions, which Emscripten ignores unless told: WebAssembly's own
# exception handling (no cost while nothing is thrown), in every file and at
# the link. Copies and fills as single bulk-memory instructions (the same
# bytes, a few per cent faster on the styles' canvases). This Emscripten's
# C++ library also has no std::from_chars for double, which the styles
# library reads numbers with: a stand-in, given to every C++ file.
set(CMAKE_CXX_FLAGS_INIT "-mbulk-memory -fwasm-exceptions -include ${CMAKE_CURRENT_LIST_DIR}/../web/native/charconv_compat.h")

# Debian's Emscripten runs its JavaScript optimizer with node, which must find
# Debian's acorn (node-acorn, in /usr/share/nodejs); a node from elsewhere
# does not look there by itself.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
  set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
endif()
