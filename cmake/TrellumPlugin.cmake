# The plug-in and the one static library ("Trellum", JUCE's shared-code target)
# that holds every product source and the JUCE modules. The VST3 bundle and all
# test executables link that library, so nothing compiles twice.

juce_add_plugin(Trellum
    PRODUCT_NAME "Trellum"
    COMPANY_NAME "DORVANE"
    VERSION 1.0.60
    PLUGIN_MANUFACTURER_CODE Manu
    PLUGIN_CODE Trlm
    FORMATS VST3
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx
    COPY_PLUGIN_AFTER_BUILD FALSE
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER FALSE)

include(${CMAKE_CURRENT_LIST_DIR}/TrellumResources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PatchedJuce.cmake)

file(GLOB_RECURSE TRELLUM_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/Source/*.cpp"
    "${PROJECT_SOURCE_DIR}/Source/*.h")
target_sources(Trellum PRIVATE ${TRELLUM_SOURCES})

target_compile_definitions(Trellum
    PUBLIC
        JUCE_USE_CURL=1
        JUCE_WEB_BROWSER=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_VST3_CAN_REPLACE_VST2=0)

# Fontconfig finds system fonts for the characters the embedded font lacks.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

target_link_libraries(Trellum
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        TrellumResources
        PkgConfig::FONTCONFIG
    PUBLIC
        juce::juce_recommended_config_flags)

# Test executables link the static library directly and need JUCE's include
# paths and the same configuration macros.
target_include_directories(Trellum
    PUBLIC "${PROJECT_SOURCE_DIR}/Source"
    INTERFACE $<TARGET_PROPERTY:Trellum,INCLUDE_DIRECTORIES>)
target_compile_definitions(Trellum
    INTERFACE $<TARGET_PROPERTY:Trellum,COMPILE_DEFINITIONS>)

# The project's own code is warning-clean. GCC 12 reports false dangling-pointer
# warnings from JUCE's ListenerList, so that one warning is silenced for JUCE.
target_compile_options(Trellum PRIVATE -Wno-dangling-pointer)
set_source_files_properties(${TRELLUM_SOURCES} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra;-Wshadow")

# The audio path's functions start on cache lines. With GCC's default 16-byte
# alignment a change anywhere else in the library moves them against the
# lines and shifts a neutral block's cost by a few per cent.
file(GLOB TRELLUM_AUDIO_PATH_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/Source/Engine/*.cpp"
    "${PROJECT_SOURCE_DIR}/Source/Patterns/*.cpp"
    "${PROJECT_SOURCE_DIR}/Source/Processor/*.cpp")
set_property(SOURCE ${TRELLUM_AUDIO_PATH_SOURCES} APPEND PROPERTY COMPILE_OPTIONS "-falign-functions=64")

# The stereo display's rasteriser is built for several instruction sets and
# chosen at run time. Where one of them has fused multiply-adds, GCC would fuse
# a multiply and an add into one rounding that the others take as two, and a
# level could differ by processor; unfused, each draws the same levels.
set_property(SOURCE "${PROJECT_SOURCE_DIR}/Source/UI/Chain/PolylineCoverage.cpp" APPEND PROPERTY COMPILE_OPTIONS "-ffp-contract=off")

# Host name of the maker's web site: the header's link and the update check's server.
# The default is a reserved name that never reaches anyone's server. Only the one
# source that reads it is recompiled when it changes.
set(TRELLUM_MAKER_HOST "dorvane.example" CACHE STRING "Host name of the maker's web site")
if(NOT TRELLUM_MAKER_HOST MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
    message(FATAL_ERROR "TRELLUM_MAKER_HOST must be a plain host name, got '${TRELLUM_MAKER_HOST}'")
endif()
set_property(SOURCE "${PROJECT_SOURCE_DIR}/Source/Shared/MakerSite.cpp"
    APPEND PROPERTY COMPILE_DEFINITIONS "TRELLUM_MAKER_HOST=\"${TRELLUM_MAKER_HOST}\"")
