# filecipher enc|dec <in> <out> <key text>: the base functions' file cipher on the command line,
# used to encipher installation data.
add_executable(filecipher ${CMAKE_CURRENT_LIST_DIR}/filecipher.cpp)
target_link_libraries(filecipher PRIVATE qwt_rtl)
set_target_properties(filecipher PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
