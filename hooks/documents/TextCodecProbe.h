#pragma once
#include <QByteArray>

// ICU's data folder inside the bundle, the converter probe printed once at
// engine start, and the list of ICU's converters made then.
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
// ICU makes its list of converters by opening every one of them, which reads
// through a few MiB of its data library; the engine asks for that list the
// first time an encoding is not one of its own (the default encoding setting
// is one). Made here at engine start, before any page, and the data library's
// pages handed back after: what is used later is read in again as used.
// Once per process.
void listConvertersOnce();

} // namespace textcodecs
