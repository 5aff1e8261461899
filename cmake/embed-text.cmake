# Writes a C++ header that holds a text file's content as a string constant:
#   cmake -DINPUT=<file> -DOUTPUT=<header> -DNAME=<constant> -DNAMESPACE=<ns> -P embed-text.cmake
# The header is rewritten only when its content changes.
file(READ "${INPUT}" text)
set(delimiter "kelo_text")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter )${delimiter}\"")
endif()
get_filename_component(source_name "${INPUT}" NAME)
set(header "// Generated from ${source_name} when the program is built; edit that file.\n")
string(APPEND header "#pragma once\n\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n\n")
string(APPEND header "inline constexpr std::string_view ${NAME} = R\"${delimiter}(${text})${delimiter}\";\n\n")
string(APPEND header "}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.new" "${header}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
