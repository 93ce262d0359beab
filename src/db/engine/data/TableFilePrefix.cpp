/*
 * Turns the common start of a table's files into a struct and back, and raises an error for a file
 * the engine does not open. Decoding takes the 25 bytes as they come and judges nothing, so a
 * decoded prefix has to pass the check before the rest of the file is read by it.
 */
#include "db/engine/data/TableFilePrefix.h"

#include <algorithm>
#include <string_view>

#include "db/engine/core/DataEngine.h"
#include "db/engine/core/EngineSettings.h"
#include "db/engine/core/ErrorCodes.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataErrors.h"
#include "db/engine/file/BufferedFile.h"

namespace cairn {

void EncodeTableFilePrefix(const TTableFilePrefix& Prefix, std::span<std::uint8_t, TableFilePrefixSize> Out)
{
    std::uint8_t* p = Out.data();
    PutU32(p + 0, Prefix.UpdateStamp);
    PutU32(p + 4, Prefix.EmptySpace1);
    p[8] = Prefix.VersionNum;
    std::copy(Prefix.FileSignature.begin(), Prefix.FileSignature.end(), p + 9);
}

TTableFilePrefix DecodeTableFilePrefix(std::span<const std::uint8_t, TableFilePrefixSize> In)
{
    const std::uint8_t* p = In.data();
    TTableFilePrefix Prefix;
    Prefix.UpdateStamp = GetU32(p + 0);
    Prefix.EmptySpace1 = GetU32(p + 4);
    Prefix.VersionNum = p[8];
    std::copy(p + 9, p + TableFilePrefixSize, Prefix.FileSignature.begin());
    return Prefix;
}

void CheckTableFilePrefix(const TTableFilePrefix& Prefix, const TBufferedFile& File)
{
    // The version is judged first and the signature only when it is current: version 5 with a
    // foreign signature gives CAIRN_OLDVERSION, while version 7 gives CAIRN_BADSIGNATURE whatever
    // its signature.
    std::uint16_t Code = 0;
    if (Prefix.VersionNum != CurrentVersionNum)
        Code = Prefix.VersionNum < CurrentVersionNum ? CAIRN_OLDVERSION : CAIRN_BADSIGNATURE;
    else if (Prefix.FileSignature != File.DataEngine().FSignatureDigest &&
             Prefix.FileSignature != Md5(std::string_view(DefaultEngineSignature)))
        Code = CAIRN_BADSIGNATURE;
    if (Code != 0) File.DataEngine().RaiseError(Code, TableErrorNames(File.TableName()));
}

}  // namespace cairn
