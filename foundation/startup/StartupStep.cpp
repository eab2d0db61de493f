/*
 * Gives each launch step its enumerator's name as text. The names are string literals, so the
 * pointer stays valid for the whole run and the caller must not free it.
 */
#include "foundation/startup/StartupStep.h"

const char* startupStepName(StartupStep step)
{
    // With no default case, a compiler that checks switches over enums can point out a step that
    // was added to StartupStep but not here.
    switch (step) {
    case StartupStep::ImageLoading: return "ImageLoading";
    case StartupStep::LanguageService: return "LanguageService";
    case StartupStep::ThemeService: return "ThemeService";
    case StartupStep::CurrentFolder: return "CurrentFolder";
    case StartupStep::BundleData: return "BundleData";
    case StartupStep::ScreenStored: return "ScreenStored";
    case StartupStep::ShellThreadCreated: return "ShellThreadCreated";
    case StartupStep::SettingsCreated: return "SettingsCreated";
    case StartupStep::EngineCommands: return "EngineCommands";
    case StartupStep::EngineThreadStarted: return "EngineThreadStarted";
    case StartupStep::ShellThreadStored: return "ShellThreadStored";
    case StartupStep::MobileInformation: return "MobileInformation";
    case StartupStep::Parameters: return "Parameters";
    case StartupStep::WrapperPool: return "WrapperPool";
    case StartupStep::Statistics: return "Statistics";
    case StartupStep::ThemeFromSettings: return "ThemeFromSettings";
    case StartupStep::FirstLaunchDefaults: return "FirstLaunchDefaults";
    case StartupStep::Window: return "Window";
    case StartupStep::RootViewController: return "RootViewController";
    case StartupStep::GlobalController: return "GlobalController";
    case StartupStep::KeyAndVisible: return "KeyAndVisible";
    }
    // Reached only by a value that matches no enumerator; the result is therefore never null.
    return "?";
}
