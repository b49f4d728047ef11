# The headless host: its own JUCE build with VST3 hosting switched on. It loads
# the built bundle like any host would; of the plug-in's sources it compiles
# only the UTF-8 check it gives its arguments.

add_library(trellum_host_lib STATIC
    tools/host/BackgroundPlayback.cpp
    tools/host/BackgroundPlayback.h
    tools/host/EditorWindow.cpp
    tools/host/EditorWindow.h
    tools/host/HostSession.cpp
    tools/host/HostSession.h
    tools/host/SignalSource.cpp
    tools/host/SignalSource.h)

target_compile_definitions(trellum_host_lib
    PUBLIC
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_AU=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_DISPLAY_SPLASH_SCREEN=0)

# The editor window talks to the X server itself (captures, test input).
find_package(X11 REQUIRED)

target_link_libraries(trellum_host_lib
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        X11::X11
        X11::Xtst
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)


target_include_directories(trellum_host_lib
    PUBLIC "${PROJECT_SOURCE_DIR}/tools/host"
    INTERFACE $<TARGET_PROPERTY:trellum_host_lib,INCLUDE_DIRECTORIES>)
target_compile_definitions(trellum_host_lib
    INTERFACE $<TARGET_PROPERTY:trellum_host_lib,COMPILE_DEFINITIONS>)
target_compile_options(trellum_host_lib PRIVATE -Wall -Wextra -Wno-dangling-pointer)

add_executable(trellum-host tools/host/main.cpp Source/Shared/Utf8Text.cpp)
target_include_directories(trellum-host PRIVATE "${PROJECT_SOURCE_DIR}/Source")
target_link_libraries(trellum-host PRIVATE trellum_host_lib)
