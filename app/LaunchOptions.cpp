/*
 * Reads the argument list from left to right into a LaunchOptions and stops at the first mistake
 * with a message. Options with a value take two entries through one shared lambda, and a word that
 * is no option becomes the URL.
 */
#include "app/LaunchOptions.h"

const char* LaunchOptions::usage()
{
    return "usage: brisenda [--help] [--verbose] [--data DIR] [--keys DIR] [--snapshot FILE] [--snapshot-timeout S] [--scale 1|2] [URL]";
}

bool LaunchOptions::parse(const QStringList& arguments, LaunchOptions& options, QString& error)
{
    // Nothing from an earlier call survives. After a failure the options hold whatever was read
    // before the mistake.
    options = LaunchOptions();
    // arguments[0] is the program.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Takes the next entry and moves the loop's index past it, so the value is not read again
        // as an option. An empty entry counts as missing.
        auto value = [&](QString& into) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                error = argument + QStringLiteral(" needs a value");
                return false;
            }
            into = arguments[++i];
            return true;
        };
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
            // "--help --bogus" therefore succeeds, while "--bogus --help" fails at its first word.
            return true;
        } else if (argument == QLatin1String("--verbose")) {
            options.verbose = true;
        } else if (argument == QLatin1String("--data")) {
            if (!value(options.dataDir))
                return false;
        } else if (argument == QLatin1String("--keys")) {
            if (!value(options.keysDir))
                return false;
        } else if (argument == QLatin1String("--snapshot")) {
            if (!value(options.snapshotPath))
                return false;
        } else if (argument == QLatin1String("--snapshot-timeout")) {
            QString seconds;
            if (!value(seconds))
                return false;
            bool ok = false;
            const double timeout = seconds.toDouble(&ok);
            // NaN compares false with everything, so the negated test rejects it along with zero
            // and negative numbers; the upper bound also stops infinity. 86400 still passes, 86401
            // does not.
            if (!ok || !(timeout > 0) || timeout > 86400) {
                error = QStringLiteral("--snapshot-timeout must be a positive number of seconds, not ") + seconds;
                return false;
            }
            options.snapshotTimeout = timeout;
        } else if (argument == QLatin1String("--scale")) {
            QString scale;
            if (!value(scale))
                return false;
            // Compared as text, so "1.0" and "02" are refused and the conversion below cannot
            // fail.
            if (scale != QLatin1String("1") && scale != QLatin1String("2")) {
                error = QStringLiteral("--scale must be 1 or 2, not ") + scale;
                return false;
            }
            options.scale = scale.toDouble();
        } else if (argument.startsWith(QLatin1Char('-'))) {
            // Must come after the known options. A lone "-" ends here as well.
            error = QStringLiteral("unknown option ") + argument;
            return false;
        } else if (options.url.isEmpty()) {
            // An empty argument leaves the URL empty, so a real one after it is still accepted.
            options.url = argument;
        } else {
            error = QStringLiteral("more than one URL: ") + argument;
            return false;
        }
    }
    return true;
}
