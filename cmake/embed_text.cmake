# Turns a text file into a C++ source defining one string constant with its content.
# -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAME=<constant> [-DONE_LINE=ON: lines joined into one]
file(READ "${INPUT}" text)
if(ONE_LINE)
  string(REGEX REPLACE "\n[ \t]*" " " text "${text}")
  string(STRIP "${text}" text)
endif()
string(REPLACE "\\" "\\\\" text "${text}")
string(REPLACE "\"" "\\\"" text "${text}")
string(REPLACE "\n" "\\n\"\n\"" text "${text}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT} at build time; edit that file instead.\nextern const char *const ${NAME};\nconst char *const ${NAME} = \"${text}\";\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
