/*
 * Defines the engine's error numbers as 16-bit constants in ascending order, the order in which
 * the catalogue also lists its entries. Code that hands one back negated gets an int, because
 * unary minus promotes the 16-bit value: -CAIRN_OSENOENT is -11010. Such a result needs a signed
 * type, since stored in a std::uint16_t it would wrap to 54526. The positive number is what
 * TErrorRecord::ErrorCode holds and what the catalogue functions take to find a name and a text.
 */
#pragma once
// Every error code of the Cairn engine. The file layer hands these back
// negated; everything above it raises them as ECairnEngineError.
// The message texts and constant names live in ErrorCatalog.h.

#include <cstdint>

namespace cairn {

// Zero stays zero when negated, so a test against it works on both the negated and the positive
// form. It is also the ErrorCode of a fresh TErrorRecord.
inline constexpr std::uint16_t CAIRN_NONE = 0;

// Ends of tables and BLOBs, missing records.
inline constexpr std::uint16_t CAIRN_BOF = 8705;
inline constexpr std::uint16_t CAIRN_EOF = 8706;
// The numbering has gaps, here 8707. For a number the catalogue lacks, FindErrorEntry gives
// nullptr and the text is UnknownErrorText.
inline constexpr std::uint16_t CAIRN_KEYORRECDELETED = 8708;
inline constexpr std::uint16_t CAIRN_NOCURRREC = 8709;
inline constexpr std::uint16_t CAIRN_RECNOTFOUND = 8710;
inline constexpr std::uint16_t CAIRN_ENDOFBLOB = 8711;

// Corruption.
inline constexpr std::uint16_t CAIRN_HEADERCORRUPT = 8961;
inline constexpr std::uint16_t CAIRN_FILECORRUPT = 8962;
inline constexpr std::uint16_t CAIRN_MEMOCORRUPT = 8963;
inline constexpr std::uint16_t CAIRN_INDEXCORRUPT = 8965;

// Input and output.
inline constexpr std::uint16_t CAIRN_READERR = 9217;
inline constexpr std::uint16_t CAIRN_WRITEERR = 9218;

// Limits.
inline constexpr std::uint16_t CAIRN_RECTOOBIG = 9477;
inline constexpr std::uint16_t CAIRN_TABLEFULL = 9479;
inline constexpr std::uint16_t CAIRN_DATABASEFULL = 9480;
inline constexpr std::uint16_t CAIRN_INTERNALLIMIT = 9482;
inline constexpr std::uint16_t CAIRN_INDEXLIMIT = 9487;
inline constexpr std::uint16_t CAIRN_FLDLIMIT = 9492;
inline constexpr std::uint16_t CAIRN_OPENBLOBLIMIT = 9494;
inline constexpr std::uint16_t CAIRN_BLOBLIMIT = 9498;

// Integrity.
inline constexpr std::uint16_t CAIRN_KEYVIOL = 9729;
inline constexpr std::uint16_t CAIRN_MINVALERR = 9730;
inline constexpr std::uint16_t CAIRN_MAXVALERR = 9731;
inline constexpr std::uint16_t CAIRN_REQDERR = 9732;

// Invalid requests.
inline constexpr std::uint16_t CAIRN_OUTOFRANGE = 9985;
inline constexpr std::uint16_t CAIRN_PRIMARYKEYREDEFINE = 9993;
inline constexpr std::uint16_t CAIRN_INVALIDBLOBOFFSET = 9998;
inline constexpr std::uint16_t CAIRN_INVALIDFLDTYPE = 10000;
inline constexpr std::uint16_t CAIRN_INVALIDVCHKSTRUCT = 10006;
inline constexpr std::uint16_t CAIRN_INDEXNAMEREQUIRED = 10010;
inline constexpr std::uint16_t CAIRN_INVALIDPASSWORD = 10015;
inline constexpr std::uint16_t CAIRN_INVALIDINDEXNAME = 10022;
inline constexpr std::uint16_t CAIRN_INVALIDIDXDESC = 10023;
inline constexpr std::uint16_t CAIRN_INVALIDKEY = 10026;
inline constexpr std::uint16_t CAIRN_INDEXEXISTS = 10027;
inline constexpr std::uint16_t CAIRN_INVALIDBLOBLEN = 10029;
inline constexpr std::uint16_t CAIRN_INVALIDBLOBHANDLE = 10030;
inline constexpr std::uint16_t CAIRN_TABLEOPEN = 10031;
inline constexpr std::uint16_t CAIRN_INVALIDFIELDNAME = 10038;
inline constexpr std::uint16_t CAIRN_NOSUCHFILTER = 10050;
inline constexpr std::uint16_t CAIRN_INVALIDFILTER = 10051;

// Locks.
inline constexpr std::uint16_t CAIRN_LOCKREADLOCK = 10221;
// From 10221 to 10230 the codes run in pairs: the odd number is the failed lock and the next even
// number the unlock of the same kind, as in 10225 and 10226.
inline constexpr std::uint16_t CAIRN_LOCKREADUNLOCK = 10222;
inline constexpr std::uint16_t CAIRN_LOCKWRITELOCK = 10223;
inline constexpr std::uint16_t CAIRN_LOCKWRITEUNLOCK = 10224;
inline constexpr std::uint16_t CAIRN_READLOCK = 10225;
inline constexpr std::uint16_t CAIRN_READUNLOCK = 10226;
inline constexpr std::uint16_t CAIRN_WRITELOCK = 10227;
inline constexpr std::uint16_t CAIRN_WRITEUNLOCK = 10228;
inline constexpr std::uint16_t CAIRN_TRANSLOCK = 10229;
inline constexpr std::uint16_t CAIRN_TRANSUNLOCK = 10230;
// The lock codes cross a multiple of 256 here (10240), so the high byte does not identify a group:
// 10221 / 256 and 10051 / 256 are both 39, though the second is an invalid request.
inline constexpr std::uint16_t CAIRN_LOCKED = 10241;
inline constexpr std::uint16_t CAIRN_UNLOCKFAILED = 10242;
inline constexpr std::uint16_t CAIRN_NEEDEXCLACCESS = 10253;
inline constexpr std::uint16_t CAIRN_RECLOCKFAILED = 10258;

// Rights and BLOBs.
inline constexpr std::uint16_t CAIRN_NOTSUFFTABLERIGHTS = 10498;
inline constexpr std::uint16_t CAIRN_NOTABLOB = 10753;

// Operating-system errors (the file layer maps errno onto these).
inline constexpr std::uint16_t CAIRN_OSENOENT = 11010;
inline constexpr std::uint16_t CAIRN_OSEMFILE = 11012;
inline constexpr std::uint16_t CAIRN_OSEACCES = 11013;
inline constexpr std::uint16_t CAIRN_OSEBADF = 11014;
inline constexpr std::uint16_t CAIRN_OSENOMEM = 11016;
inline constexpr std::uint16_t CAIRN_OSENODEV = 11023;
inline constexpr std::uint16_t CAIRN_OSENOTSAM = 11025;
// The upper end of the values TErrorRecord::OSErrorCode may hold. Its message shows the raw
// SystemErrorCode when that is known, and the mapped code otherwise.
inline constexpr std::uint16_t CAIRN_OSUNKNOWN = 11047;

// The remote client and server own this range; local sessions never raise it.
inline constexpr std::uint16_t CAIRN_REMOTE_FIRST = 11276;
// Part of the range, which is 33 codes long. CAIRN_IMPORTERROR follows directly at 11309, so a
// range test must include this value and stop there. Codes inside get a name built from the
// number, such as CAIRN_REMOTE_11280.
inline constexpr std::uint16_t CAIRN_REMOTE_LAST = 11308;

// Import, export, streams and triggers.
inline constexpr std::uint16_t CAIRN_IMPORTERROR = 11309;
inline constexpr std::uint16_t CAIRN_EXPORTERROR = 11310;
inline constexpr std::uint16_t CAIRN_LOADSTREAMERROR = 11312;
inline constexpr std::uint16_t CAIRN_SAVESTREAMERROR = 11313;
inline constexpr std::uint16_t CAIRN_TRIGGERERROR = 11314;

// SQL.
inline constexpr std::uint16_t CAIRN_SQLPARSE = 11949;
inline constexpr std::uint16_t CAIRN_SQLEXEC = 11950;

// Versions, signatures, tables.
inline constexpr std::uint16_t CAIRN_OLDVERSION = 12035;
inline constexpr std::uint16_t CAIRN_BADSIGNATURE = 12036;
inline constexpr std::uint16_t CAIRN_SEARCHCOLREQD = 12292;
inline constexpr std::uint16_t CAIRN_TABLEEXISTS = 13060;

// Compression and locales.
inline constexpr std::uint16_t CAIRN_COMPRESS = 15001;
inline constexpr std::uint16_t CAIRN_UNCOMPRESS = 15002;
// The highest code. It is below 32768, so every code here also fits a signed 16-bit value when
// negated.
inline constexpr std::uint16_t CAIRN_CANNOTLOADLDDRV = 15878;

}  // namespace cairn
