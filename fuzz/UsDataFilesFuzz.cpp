// The user-data files: any bytes read as an identity block or a server list
// without crashing, and a list the reader took writes a file it reads again.
#include "fuzz/FuzzSupport.h"
#include "services/usdata/UsBaseInfoFile.h"
#include "services/usdata/UsResListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const QString path = fuzz::writeScratch(data, size);
    QHash<QString, QString> values;
    UsBaseInfoFile::read(path, values);
    UsServerList list;
    if (UsResListFile::read(path, list, 1.0)) {
        const QByteArray written = UsResListFile::format(list);
        const QString again = fuzz::writeScratch(reinterpret_cast<const uint8_t*>(written.constData()), size_t(written.size()));
        UsServerList back;
        fuzz::check(UsResListFile::read(again, back, 1.0));
    }
    return 0;
}
