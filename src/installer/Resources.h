#pragma once
// The installer's string table. Texts are kept here in UTF-8 and handed out
// in windows-1250, the code page the install script works in.
#include <string>

namespace installer {

// String ids the installer itself uses.
enum TResString : int {
    resInstallOk = 1,
    resInstallFailed = 2,
    resChooseFolder = 3,
    resBlank = 4,
    resEntryNoTempName = 65487,
    resScriptFailed = 65488,
    resScriptNotUnpacked = 65489,
    resScriptMissing = 65490,
    resArchiveUnavailable = 65491,
    resArchiveDamaged = 65492,
    resArchiveMissing = 65493,
    resArchiveIsFolder = 65494,
    resArchiveUnreadable = 65495,
    resArchiveEmpty = 65496,
    resNothingAppended = 65497,
    resNotAnArchive = 65498,
    resAppendedNotAnArchive = 65499,
    resArchiveFileDamaged = 65500,
    resEntryThroughLink = 65501,
    resNestingTooDeep = 65502,
    resDivisionByZero = 65503,
    resStatementExpected = 65504,
    resExpressionExpected = 65505,
    resVariableExpected = 65506,
    resNotAFunction = 65507,
    resOpenParenExpected = 65508,
    resCloseParenExpected = 65509,
    resNotAVariable = 65510,
    resNotAnIntegerLiteral = 65511,
    resCannotConvert = 65512,
    resOperatorNotApplicable = 65513,
    resNotEnoughParameters = 65514,
    resTooManyParameters = 65515,
    resAssertExpected = 65516,
    resAssertGot = 65517,
    resInstallException = 65518,
    resInstallerCaption = 65519,
    resArchiveOk = 65520,
    resArchiveNoInput = 65521,
    resArchiveNoOutput = 65522,
    resArchiveWriteEof = 65523,
    resArchiveWriteEofIo = 65524,
    resArchiveAppend = 65525,
    resArchiveAppendIo = 65526,
    resArchiveCompress = 65527,
    resArchiveUncompress = 65528,
    resArchiveLoadTable = 65529,
    resArchiveUnknown = 65530,
    resInvalidCharacter = 65531,
    resStringNotTerminated = 65532,
    resCommentNotTerminated = 65533,
    resNestedComment = 65534,
    resBraceExpected = 65535,
};

// The text of a string resource in windows-1250 (at most 4095 bytes); "" when
// the table has no such id.
std::string LoadResText(int id);

} // namespace installer
