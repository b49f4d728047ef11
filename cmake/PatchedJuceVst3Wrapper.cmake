# JUCE 7.0.5's VST3 wrapper on Linux unregisters the editor's event handler from
# the run loop it finds through the view's current IPlugFrame. A host that calls
# setFrame (nullptr) before removed() (the VST3 SDK's own editorhost does) leaves
# the handler registered, and crashes when it releases it after unloading the
# module. The patch remembers the run loop the handler was registered with and
# unregisters from that one. The plug-in target compiles a patched copy of the
# wrapper, made in the build folder; JUCE's installed files stay as they are.

set(juce_vst3_patch "${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-wrapper-run-loop.patch")
get_target_property(juce_client_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(juce_vst3_wrapper "${juce_client_path}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set(patched_vst3_wrapper "${CMAKE_CURRENT_BINARY_DIR}/patched-juce/juce_VST3_Wrapper.cpp")

add_custom_command(
    OUTPUT "${patched_vst3_wrapper}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/patched-juce"
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${juce_vst3_wrapper} -DPATCH=${juce_vst3_patch}
            -DOUTPUT=${patched_vst3_wrapper} -P "${PROJECT_SOURCE_DIR}/cmake/ApplySourcePatch.cmake"
    DEPENDS "${juce_vst3_wrapper}" "${juce_vst3_patch}" "${PROJECT_SOURCE_DIR}/cmake/ApplySourcePatch.cmake"
    COMMENT "Patching JUCE's VST3 wrapper"
    VERBATIM)

# JUCE adds its wrapper as an interface source of juce_audio_plugin_client_VST3,
# which only the VST3 target links: the patched copy takes its place there.
get_target_property(vst3_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FIND vst3_client_sources "${juce_client_path}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp" wrapper_index)
if(wrapper_index EQUAL -1)
    message(FATAL_ERROR "JUCE's VST3 wrapper source was not found among ${vst3_client_sources}")
endif()
list(REMOVE_AT vst3_client_sources ${wrapper_index})
list(APPEND vst3_client_sources "${patched_vst3_wrapper}")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${vst3_client_sources}")

# The wrapper includes its neighbours by relative path ("../utility/..."): every
# VST3 target that compiles the copy (the benchmarks' reference plug-in too)
# needs the wrapper's own folder on its include path.
target_include_directories(juce_audio_plugin_client_VST3 INTERFACE "${juce_client_path}/juce_audio_plugin_client/VST3")
