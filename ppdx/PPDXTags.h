// Keys of the settings record that holds a saved PPD document: every tag and
// id that the document, its containers, elements and controls write. A key is
// a tag (unsigned 32-bit; a small number or a four-character code with its
// first character in the most significant byte) and an id (signed 32-bit).
#pragma once

#include <cstdint>

#include "MacTypes.h"

namespace PPDXTags {

// ---- Document header (tag 1000) -----------------------------------------
constexpr uint32_t kHeaderTag = 1000;
constexpr int32_t kHeaderCheckID = 1001;       // uint32 1024; presence and size tested
constexpr uint32_t kHeaderCheckValue = 1024;
constexpr int32_t kPPDFileID = 1002;           // 70-byte file specification
constexpr int32_t kFormatVersionID = 1003;     // "*FormatVersion" text
constexpr int32_t kFileVersionID = 1004;       // "*FileVersion" text
constexpr int32_t kPCFileNameID = 1005;        // "*PCFileName" text
constexpr int32_t kLanguageVersionID = 1006;   // "*LanguageVersion" text
constexpr int32_t kLanguageEncodingID = 1007;  // "*LanguageEncoding" text
constexpr int32_t kModelNameID = 1008;         // "*ModelName" text
constexpr size_t kFSSpecItemSize = 70;

// ---- Dialect versions (tag 2000) ----------------------------------------
constexpr uint32_t kDialectTag = 2000;
constexpr int32_t kDialectFileVersionID = 2001;  // "*%QDFileVersion" text
constexpr int32_t kDialectVersionID = 2002;      // "*%QDVersion" text

// ---- Containers: count item and first element id -------------------------
// The page count (3000, 3002) is also the byte-order probe of the record.
constexpr uint32_t kPageCountTag = 3000;
constexpr int32_t kPageCountID = 3002;
constexpr int32_t kFirstPageID = 3001;

constexpr uint32_t kGroupCountTag = 4000;
constexpr int32_t kGroupCountID = 4002;
constexpr int32_t kFirstGroupID = 4001;

constexpr uint32_t kControlCountTag = 5000;
constexpr int32_t kControlCountID = 5002;
constexpr int32_t kFirstControlID = 5001;

// Popup choices: control id x 100 + j, j counted from 0.
constexpr int32_t kPopupItemsPerControl = 100;

// Shortcuts: the count under (StCt, 6000), the keywords from (StCt, 6001).
constexpr uint32_t kShortcutTag = FourCC("StCt");
constexpr int32_t kShortcutCountID = 6000;
constexpr int32_t kFirstShortcutID = 6001;

// ---- Element items (every page, group and control) -----------------------
constexpr uint32_t kKeywordTag = FourCC("KyWd");      // keyword text
constexpr uint32_t kUserNameTag = FourCC("LcNm");     // display name as text; never read
constexpr uint32_t kTranslationTag = FourCC("LcCF");  // translation, external UTF-16 form
constexpr uint32_t kVisibleTag = FourCC("isVs");      // uint32 0 or 1
constexpr uint32_t kParentNameTag = FourCC("PrNm");   // parent's keyword text

// ---- Property pages --------------------------------------------------------
constexpr uint32_t kShowInPrintPropTag = FourCC("SPPg");  // uint32 0 or 1
constexpr uint32_t kShowInAppTag = FourCC("SApp");        // uint32 0 or 1

// ---- Group markers (one byte, value 0, never read) -----------------------
constexpr uint32_t kGroupMarkerTag = FourCC("gGrp");
constexpr uint32_t kRollDownMarkerTag = FourCC("RlDn");
constexpr uint32_t kScrollPaneMarkerTag = FourCC("ScPn");

// ---- Control items (after the element items) -----------------------------
constexpr uint32_t kOrderTag = FourCC("Ordr");         // int16
constexpr uint32_t kPostScriptTag = FourCC("PSDt");    // code bytes
constexpr uint32_t kControlFlagsTag = FourCC("CFlg");  // words, each followed by '|'

// ---- Boolean control -------------------------------------------------------
constexpr uint32_t kBooleanMarkerTag = FourCC("BlnC");
constexpr uint32_t kBooleanCurrentTag = FourCC("BCcV");    // 4 bytes
constexpr uint32_t kBooleanDefaultTag = FourCC("BCdV");    // 4 bytes
constexpr uint32_t kBooleanTrueTextTag = FourCC("BCtT");   // text
constexpr uint32_t kBooleanFalseTextTag = FourCC("BCfT");  // text
constexpr uint32_t kBooleanTrueCodeTag = FourCC("BtPT");   // code bytes
constexpr uint32_t kBooleanFalseCodeTag = FourCC("BfPT");  // code bytes

// ---- Job note --------------------------------------------------------------
constexpr uint32_t kJobNoteMarkerTag = FourCC("JbNt");
constexpr uint32_t kJobNoteTextTag = FourCC("jNtT");         // text
constexpr uint32_t kJobNoteDefaultTextTag = FourCC("jNDT");  // text
constexpr uint32_t kJobNoteMaxLengthTag = FourCC("jMxL");    // 4 bytes
constexpr uint32_t kJobNoteMinLengthTag = FourCC("jMnL");    // 4 bytes
constexpr uint32_t kJobNoteFlagsTag = FourCC("jNtF");        // 4 bytes
constexpr uint32_t kJobNoteOnTag = FourCC("jNOn");           // 4 bytes

// ---- Popup control ---------------------------------------------------------
constexpr uint32_t kPopupMarkerTag = FourCC("PopC");
constexpr uint32_t kPopupMultipleTag = FourCC("PCMS");        // 4 bytes
constexpr uint32_t kPopupDefaultKeywordTag = FourCC("PCDK");  // text
constexpr uint32_t kPopupItemCountTag = FourCC("PCIC");       // 4 bytes; only with items

// Popup choice items, under the choice's id.
constexpr uint32_t kPopupItemKeywordTag = FourCC("PCIK");   // option keyword text
constexpr uint32_t kPopupItemNameTag = FourCC("PCFN");      // display name, CFString
constexpr uint32_t kPopupItemCodeTag = FourCC("PCIP");      // code bytes
constexpr uint32_t kPopupItemSelectedTag = FourCC("PCIS");  // uint32, always written
constexpr uint32_t kPopupItemTextNameTag = FourCC("PCIN");  // read only when PCFN is missing

// ---- Range control (also the floating-point range) -----------------------
constexpr uint32_t kRangeMarkerTag = FourCC("RngC");
constexpr uint32_t kRangeValueTag = FourCC("RCVl");      // 4 bytes
constexpr uint32_t kRangeMinimumTag = FourCC("RCMn");    // 4 bytes
constexpr uint32_t kRangeMaximumTag = FourCC("RCMx");    // 4 bytes
constexpr uint32_t kRangeIncrementTag = FourCC("RCIn");  // 4 bytes
constexpr uint32_t kRangeDefaultTag = FourCC("RCDf");    // 4 bytes

// ---- Special option --------------------------------------------------------
constexpr uint32_t kSpecialOptionMarkerTag = FourCC("soCN");
constexpr uint32_t kSpecialOptionValueTag = FourCC("soVl");  // value text

// Status of the record for an item that does not exist.
constexpr OSStatus kItemNotFound = -5751;

}  // namespace PPDXTags
