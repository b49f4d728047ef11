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

# The rule juce_add_binary_data would make, with two changes: the list of inputs
# is rewritten only when it changes, and the generated sources depend on the
# resources themselves. JUCE 7.0.5 rewrites the list at every configure, which
# regenerated the data and relinked everything after each one, and it depends
# on the list alone, so an edited icon stayed out of the build until then.
set(trellum_resource_inputs ${TRELLUM_FONT_FILES} ${TRELLUM_RESOURCE_FILES})
set(trellum_resource_folder "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_TrellumResources/JuceLibraryCode")
set(trellum_resource_outputs "${trellum_resource_folder}/BinaryData.h")
list(LENGTH trellum_resource_inputs trellum_resource_count)
foreach(index RANGE 1 ${trellum_resource_count})
    list(APPEND trellum_resource_outputs "${trellum_resource_folder}/BinaryData${index}.cpp")
endforeach()

list(JOIN trellum_resource_inputs "\n" trellum_resource_list)
string(APPEND trellum_resource_list "\n")
set(trellum_resource_list_file "${trellum_resource_folder}/input_file_list")
set(trellum_resource_list_before)
if(EXISTS "${trellum_resource_list_file}")
    file(READ "${trellum_resource_list_file}" trellum_resource_list_before)
endif()
if(NOT trellum_resource_list_before STREQUAL trellum_resource_list)
    file(WRITE "${trellum_resource_list_file}" "${trellum_resource_list}")
endif()

add_custom_command(OUTPUT ${trellum_resource_outputs}
    COMMAND juce::juceaide binarydata BinaryData BinaryData.h "${trellum_resource_folder}" "${trellum_resource_list_file}"
    DEPENDS "${trellum_resource_list_file}" ${trellum_resource_inputs}
    VERBATIM)

add_library(TrellumResources STATIC ${trellum_resource_outputs})
target_include_directories(TrellumResources INTERFACE "${trellum_resource_folder}")
target_compile_definitions(TrellumResources INTERFACE JUCE_TARGET_HAS_BINARY_DATA=1)
target_compile_features(TrellumResources PRIVATE cxx_std_17)
