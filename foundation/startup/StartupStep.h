#pragma once

// The steps of the application's launch, in the order they run. Reported to
// an observer as each one ends (the launch trace of the tests; nothing in the
// product listens).
enum class StartupStep {
    ImageLoading,          // image files load through the image cache
    LanguageService,
    ThemeService,
    CurrentFolder,         // the documents folder is the current folder
    BundleData,            // the bundle's data folders are in the documents folder
    ScreenStored,          // screen size and scale are in the core context
    ShellThreadCreated,
    SettingsCreated,
    EngineCommands,        // every folder's engine commands are in the dispatcher's table
    EngineThreadStarted,   // globalWebCoreThread returned
    ShellThreadStored,     // the core context knows the bridge
    MobileInformation,
    Parameters,            // the resource configuration's local strings are in the core context
    WrapperPool,
    Statistics,
    ThemeFromSettings,
    FirstLaunchDefaults,
    Window,
    RootViewController,
    GlobalController,
    KeyAndVisible,
};

const char* startupStepName(StartupStep step);
