# JUCE, compiled once, in two static libraries:
#   glorvak_juce_core  the modules without a window (core, events, data structures, audio basics,
#                      devices and formats, cryptography): all the model side may link;
#   glorvak_juce       the GUI modules on top of it (graphics, GUI basics and extras, audio
#                      utilities): the views, the toolkit and the shell link this one.
# The module targets are linked PRIVATE (linking them PUBLIC into several targets would compile
# JUCE once per target); their definitions and include folders are re-exported.

find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)

set(GLORVAK_JUCE_CORE_MODULES
    juce_core
    juce_events
    juce_data_structures
    juce_audio_basics
    juce_audio_devices
    juce_audio_formats
    juce_cryptography)

# In the order of their dependencies; juce_audio_processors comes in as juce_audio_utils' base.
set(GLORVAK_JUCE_GUI_MODULES
    juce_graphics
    juce_gui_basics
    juce_gui_extra
    juce_audio_processors
    juce_audio_utils)

add_library(glorvak_juce_core STATIC)

list(TRANSFORM GLORVAK_JUCE_CORE_MODULES PREPEND juce:: OUTPUT_VARIABLE glorvak_juce_core_targets)
target_link_libraries(glorvak_juce_core
    PRIVATE
        ${glorvak_juce_core_targets}
    PUBLIC
        PkgConfig::FLAC
        ZLIB::ZLIB
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS)

target_compile_definitions(glorvak_juce_core
    PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_LAME_AUDIO_FORMAT=0
        JUCE_USE_WINDOWS_MEDIA_FORMAT=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1)

# JUCE 7.0.5 asks curl for a download's length by a name that curl deprecated in 7.55; Debian's
# curl still answers it. The only warning JUCE's own sources give here, and not the program's.
target_compile_options(glorvak_juce_core PRIVATE -Wno-deprecated-declarations)

target_compile_definitions(glorvak_juce_core INTERFACE
    $<TARGET_PROPERTY:glorvak_juce_core,COMPILE_DEFINITIONS>)
# As system headers: what the compiler finds to say about JUCE's own code (GCC 12's false alarms
# in its templates, seen wherever the program instantiates them) is not the program's to mend, and
# would hide the program's own warnings among them.
target_include_directories(glorvak_juce_core SYSTEM INTERFACE
    $<TARGET_PROPERTY:glorvak_juce_core,INCLUDE_DIRECTORIES>)
# One false alarm of GCC 12 in JUCE's core passes that: cmake/JuceCoreQuiet.h says why, and each
# file of the program and its tests reads JUCE's core first through it. Not JUCE's GUI half: its
# module sources set what they need of the core before they include it.
target_compile_options(glorvak_juce_core INTERFACE
    $<$<AND:$<COMPILE_LANG_AND_ID:CXX,GNU>,$<NOT:$<STREQUAL:$<TARGET_PROPERTY:NAME>,glorvak_juce>>>:--include=${CMAKE_CURRENT_LIST_DIR}/JuceCoreQuiet.h>)

# The GUI half compiles only the GUI modules' own sources: linking their targets would bring the
# sources of the modules below along and compile those a second time. What the module targets
# would give besides their sources is given here: each module's availability, the headers of the
# plug-in formats that juce_audio_processors looks for, and the system libraries of the modules.
add_library(glorvak_juce STATIC)

foreach(module IN LISTS GLORVAK_JUCE_GUI_MODULES)
    # The module's own files only (the generator expression would gather its dependencies' too).
    get_target_property(module_sources ${module} INTERFACE_JUCE_MODULE_SOURCES)
    target_sources(glorvak_juce PRIVATE ${module_sources})
    target_compile_definitions(glorvak_juce PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

target_link_libraries(glorvak_juce
    PRIVATE
        juce::juce_vst3_headers
        juce::juce_lilv_headers
        juce::juce_ara_headers
    PUBLIC
        glorvak_juce_core
        juce::pkgconfig_juce_graphics_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

# Built without sanitizers: they are for the project's own code, and JUCE builds faster without.
set_target_properties(glorvak_juce_core glorvak_juce PROPERTIES
    CXX_STANDARD 17 POSITION_INDEPENDENT_CODE ON)

# Optimised in the debug build too (JUCE's recommended flags would give it -O0 and full debug
# information there). The debug build is the one the tests run under the sanitizers, and JUCE
# does most of their work: it paints every window, decodes every capture and sample, and runs the
# message loop. Its assertions and leak detector stay, as they follow the build type, not the
# optimisation.
target_compile_options(glorvak_juce_core PRIVATE $<$<CONFIG:Debug>:-O1>)
target_compile_options(glorvak_juce PRIVATE $<$<CONFIG:Debug>:-O1>)
