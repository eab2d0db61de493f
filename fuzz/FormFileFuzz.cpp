// A site's remembered-forms file as a copied data root may hold it: read
// under a fixed key (plain, sealed or broken), then each line parsed.
#include "features/forms/FormFile.h"
#include "features/forms/FormRecord.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::scratchDataRoot() + QStringLiteral("/site.test.form");
    fuzz::writeFile(path, data, size);
    const FormFile file(path, QStringLiteral("site.test"), QByteArray(32, '\x42'));
    const FormFile::Read read = file.read();
    for (const QString& line : read.lines) {
        fuzz::check(!line.contains(QLatin1Char('\n')));
        const FormRecord record = FormRecord::parse(line);
        for (auto it = record.fields.constBegin(); it != record.fields.constEnd(); ++it)
            fuzz::check(!it.key().isEmpty() && !it.value().isEmpty());
    }
    return 0;
}
