# Writes a patched copy of a source file: cmake -DSOURCE=... -DPATCH=... -DOUTPUT=... -P ApplySourcePatch.cmake
# JUCE's sources have CRLF line ends; the copy and the patch use LF.
file(READ "${SOURCE}" text)
string(REPLACE "\r\n" "\n" text "${text}")
file(WRITE "${OUTPUT}.unpatched" "${text}")

find_program(PATCH_PROGRAM patch REQUIRED)
execute_process(
    COMMAND "${PATCH_PROGRAM}" --batch --silent --output=${OUTPUT} "${OUTPUT}.unpatched" "${PATCH}"
    RESULT_VARIABLE result)
file(REMOVE "${OUTPUT}.unpatched")
if(NOT result EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "${PATCH} does not apply to ${SOURCE}")
endif()
