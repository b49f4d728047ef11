# Embedded resources of the plug-in: the two JetBrains Mono typefaces from
# Debian's fonts-jetbrains-mono package, and every file under Resources/ except
# licence texts and notes. A new resource needs only its file: juceaide names it
# after the file name ("version.txt" -> BinaryData::version_txt).

find_program(TRELLUM_DPKG dpkg)
if(TRELLUM_DPKG)
    execute_process(COMMAND ${TRELLUM_DPKG} -L fonts-jetbrains-mono
        OUTPUT_VARIABLE trellum_font_files
        ERROR_QUIET
        RESULT_VARIABLE trellum_dpkg_result)
endif()

set(TRELLUM_FONT_FILES)
foreach(face IN ITEMS Regular Bold)
    set(font_file)
    if(TRELLUM_DPKG AND trellum_dpkg_result EQUAL 0)
        string(REGEX MATCH "[^\n]*/JetBrainsMono-${face}\\.ttf" font_file "${trellum_font_files}")
    endif()
    if(NOT font_file OR NOT EXISTS "${font_file}")
        message(FATAL_ERROR
            "JetBrainsMono-${face}.ttf not found: the plug-in embeds the fonts of Debian's "
            "fonts-jetbrains-mono package. Install it with scripts/setup.sh "
            "(or apt-get install fonts-jetbrains-mono) and configure again.")
    endif()
    list(APPEND TRELLUM_FONT_FILES "${font_file}")
endforeach()

file(GLOB_RECURSE TRELLUM_RESOURCE_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Resources/*")
# Licence texts and notes travel with the sources but are not embedded.
list(FILTER TRELLUM_RESOURCE_FILES EXCLUDE REGEX "/(LICEN[CS]E|COPYING|NOTICE|README)[^/]*$")
list(FILTER TRELLUM_RESOURCE_FILES EXCLUDE REGEX "\\.md$")

juce_add_binary_data(TrellumResources
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${TRELLUM_FONT_FILES} ${TRELLUM_RESOURCE_FILES})
