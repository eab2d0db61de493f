#pragma once
#include <QByteArray>

// ICU's data folder inside the bundle and the converter probe printed once
// at engine start.
namespace textcodecs {

// The bundle's resource folder + "/Brisenda/icu/icudt42l".
QByteArray icuDataDirectory();
// Makes it ICU's data folder; in main, before any thread uses ICU.
void setIcuDataDirectory();
// "the word is %x\n" with the first unit "gbk" gives for B1 B1, or
// "ucnv_open error %d\n" with ICU's code when the converter cannot open.
QByteArray probeConverter(const char* converter = "gbk");
// "document_path: ...\n" and the probe, to the debug log; once per process.
void runProbeOnce();

} // namespace textcodecs
