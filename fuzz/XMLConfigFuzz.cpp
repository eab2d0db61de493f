// XML configuration files: any bytes load or fail cleanly, and look-ups on
// whatever was built stay inside the tree.
#include "foundation/config/XMLConfig.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString path = fuzz::writeScratch(data, size);
    XMLConfig config;
    if (config.load(path, "Configures")) {
        config.value("Text", "ok");
        config.value("/a/b/c", QByteArray());
        for (const auto& [name, child] : config.root().children)
            config.value(name, "x");
    }
    return 0;
}
