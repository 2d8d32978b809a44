// The conversion's fast paths and their references, in one list, and the
// switch that makes the program take every reference.
//
// Each fast path gives what its reference gives, byte for byte and code
// for code; the reference is compiled into every build. The tests and
// fuzzers named beside each pair hold the two against each other. With
// TLE2ORBEL_REFERENCE_PATHS=1 in its environment the program takes every
// reference below from its start, so that the end-to-end tests, run once
// that way (.ci/run), hold whole runs of both against the same expected
// bytes. The switch is looked at where a path is chosen, once per set,
// line, field or number, never per byte; where a fast path lies inside
// another, the switch takes the outer one's reference, and the inner pair
// is held by its tests alone.
//
// Reading the source (src/files/):
//   readInputFieldsBy32 / By16: a window's three lines found in the bytes
//     read ahead and taken in place
//       reference: readFieldByteByByte, field by field
//       chosen in: readInputFields, readFieldFrom, readFieldInto
//       held by:   FieldReaderPathsTest.*; field_reader_fuzzer
//   findFieldEndBy32 / By16: a plain field's end, 32 or 16 bytes at a time
//       reference: findFieldEndByteByByte
//       chosen in: findFieldEnd
//       held by:   FindFieldEndTest.*; field_reader_fuzzer (through the fields)
//
// The scanner's checks (src/conversion/scanner.cpp, block_sum.cpp,
// standard_set.cpp):
//   qualifies: both lines' starts and catalogue fields from one word each
//     (catalogueWordOk)
//       reference: startsWith and catalogueFieldRead of each line
//       chosen in: qualifies
//       held by:   CatalogueFieldTest.TheWordCheckIsTheRuleOfEachByte
//   checkSetLinesBy32: both lines' digit sums and their standard forms in
//     one pass of 32 bytes at a time
//       reference: checkSetLinesApart (setLineSums, then hasStandardForms)
//       chosen in: checkSetLines
//       held by:   compareSetLines in FastPathTest.StandardSetsAreThoseOf...,
//                  FastPathTest.EveryByteInEveryColumnOfAStandardSetGives...,
//                  FastPathTest.EverySetOfTheFixturesGivesTheBlockOfTheRules;
//                  fast_path_fuzzer (kind 2), bench/compare_paths
//   setLineSumsBy32 / By16, lineDigitSums, checksumDigitSum, widthDigitSum,
//     addShortText, addText: digit sums 32 or 16 bytes at a time
//       reference: lineDigitSumsOneByOne, checksumDigitSumOneByOne,
//                  widthDigitSumOneByOne, shortTextSumOneByOne (sumBytesOneByOne)
//       chosen in: each of them
//       held by:   BlockSumTest.WideSumsAreTheSumsOfEachByte
//
// The block (src/conversion/):
//   findStandardSet + composeStandardBlockAt: a set in the catalogues' own
//     form composed straight from its lines (hasStandardForms,
//     decayOfStandardColumns and composeStandardLines inside it)
//       reference: extractFields and composeBlock, as every other set
//       chosen in: findStandardSet
//       held by:   FastPathTest.StandardSetsAreThoseOfTheCataloguesForms,
//                  FastPathTest.EveryByteInEveryColumnOfAStandardSetGives...,
//                  FastPathTest.EverySetOfTheFixturesGivesTheBlockOfTheRules;
//                  fast_path_fuzzer (kind 2), bench/compare_paths
//   hasStandardForms: the forms sixteen bytes at a time
//       reference: hasStandardFormsByClasses (classifyLineOneByOne)
//       chosen in: (inside findStandardSet)
//       held by:   FastPathTest.EveryByteInEveryColumnOfAStandardSetGives...,
//                  FastPathTest.BlocksOverRandomFieldsOfEveryKindAreTheBlocksOfTheRules
//   placeStandardDecay: the decay rate's text of a standard set placed in
//     two words from its first five digits, found from its encoding in
//     whole numbers, and what it adds to the checksum
//       reference: decayRateTextOfLayout, placed and summed byte by byte
//       chosen in: (inside findStandardSet)
//       held by:   FastPathTest.StandardDecayPlacesTheCutOfTheLayout;
//                  bench/compare_paths --decay (every such column)
//   standardEccentricitySum: what a standard set's eccentricity adds to
//     the checksum, from its digits and one product
//       reference: addStringFormByText of the value's digits
//       chosen in: (inside findStandardSet)
//       held by:   FastPathTest.StandardEccentricityAddsWhatItsStringFormAdds;
//                  bench/compare_paths --eccentricity (every such column)
//   decayOfStandardColumns: the decay rate from its eight digits in one division
//       reference: readNumber of the normalised field
//       chosen in: (inside findStandardSet)
//       held by:   ElementFieldsTest.StandardDecayColumnsReadAsTheRulesReadThem;
//                  bench/compare_paths --decay (every such column)
//   extractFields (WholeLines: two whole lines read where they stand, the
//     forms of line 2 from classifyLine) and FieldNumbers::asNeeded
//       reference: extractFieldsPadded (PaddedLines), every number read
//       chosen in: extractFields
//       held by:   FastPathTest.WholeLinesReadInPlaceGiveTheFieldsOfPaddedCopies,
//                  ElementFieldsTest.NumbersAsNeededLeaveOnlyThePlainFieldsUnread;
//                  fast_path_fuzzer (kind 2), bench/compare_paths
//   classifyLine: a line's classes sixteen bytes at a time
//       reference: classifyLineOneByOne
//       chosen in: (inside extractFields)
//       held by:   FastPathTest.EveryByteInEveryColumnOfAStandardSetGives...
//   tenthOfStored: the eccentricity's divisions in doubles
//       reference: tenthOfStoredExtended
//       chosen in: extractFields
//       held by:   ElementFieldsTest.ATenthInDoublesIsTheExtendedDivisionStored
//   formatTextInField, formatFractionTextInField, printedFormOfWholeText,
//     formatWholeInField: a field's picture formed from its text or digits
//       reference: formatNumberInField and printedForm of the value
//       chosen in: composeBlock (Composer)
//       held by:   FastPathTest.PicturesFromTheFieldTextAreThePicturesOfTheirValues,
//                  FastPathTest.EccentricityTextsGiveThePicturesOfTheirTenths,
//                  FastPathTest.WholeNumbersInAWholeFieldAreTheirPictures,
//                  FastPathTest.ElementSetTextsGiveThePrintedFormsOfTheirNumbers;
//                  fast_path_fuzzer (kinds 0, 2)
//   decayRateText: the decay rate's text placed from its digits
//       reference: decayRateTextOfLayout (the free-format layout, cut)
//       chosen in: composeBlock
//       held by:   FastPathTest.DecayTextsFromTheDigitsAreTheCutsOfTheLayout;
//                  bench/compare_paths --decay
//   BlockSum::addStringForm: the string form's digit sum from its digits
//       reference: addStringFormByText (the string form written and summed)
//       chosen in: addStringForm
//       held by:   BlockSumTest.EachFieldAddsItsDigitsMinusOneAndPlusTwo,
//                  FastPathTest.BlocksOverRandomFieldsOfEveryKindAreTheBlocksOfTheRules
//
// Numbers and their texts (src/textnum/):
//   readNumber, readFieldNumber: a plain decimal text in one pass, a
//     field's form sixteen bytes at a time
//       reference: readNumberExact
//       chosen in: each of them
//       held by:   FastPathTest.ReadingEdgesTakeTheSameValueBothWays,
//                  FastPathTest.RandomFieldsOfEveryKindReadAndShowTheSameBothWays;
//                  fast_path_fuzzer (kind 0), bench/compare_paths
//   fieldFormOf: a field's form sixteen bytes at a time
//       reference: fieldFormOneByOne
//       chosen in: fieldFormOf
//       held by:   FastPathTest.FieldFormsAgreeWithTheOneByOneTwin
//   generateWholeDigits of a double or a single, read off its own encoding
//       reference: generateWholeDigits of the value widened
//       chosen in: each of them
//       held by:   NumberTextTest.NarrowEncodingsGiveTheDigitsOfTheirWidenedValues
//   formatNumberInField, formatDigitsInField, formatPictureNumber: the
//     field composed from the digit generator's digits (composeFromDigits)
//       reference: the free-format text formed and read back
//                  (formatNumberField, formatPictureNumberByFreeText)
//       chosen in: each of them
//       held by:   PictureTest.DigitsStraightFromTheGeneratorMatchTheFreeTextReadBack,
//                  FastPathTest.PicturesOfTheBlockFromDigitsAreThePicturesOfTheFreeText;
//                  fast_path_fuzzer (kind 1), format_fuzzer
//   generateDigits: the rule's steps with the table of powers
//       reference: digitsByPowers (tests/support/fast_paths.h only)
//       held by:   FastPathTest.DigitsOfAnyValueAreTheDigitsOfTheRulesSteps;
//                  fast_path_fuzzer (kind 1)
//   composeBlock as a whole
//       reference: referenceBlock (tests/support/fast_paths.h only: the
//                  rules' string steps, readNumberExact, every picture by
//                  its free-format text, the checksum byte by byte)
//       held by:   FastPathTest.BlocksOverRandomFieldsOfEveryKindAreTheBlocksOfTheRules;
//                  fast_path_fuzzer (kind 2), bench/compare_paths
//
// Element messages (src/omm/):
//   columns (angle, meanMotion, eccentricity, derivative, elementSet,
//     revolution, catalogue, ephemerisType): a plain decimal text straight
//     into its columns; the lines' checksums sixteen bytes at a time
//       reference: Way::reference (every text through its Decimal;
//                  checksumSumByBytes)
//       chosen in: twoLineSet
//       held by:   NumberColumnsTest.TheUsualWayWritesWhatTheReferenceWrites,
//                  NumberColumnsTest.ObjectsGiveTheSameLinesBothWays
//   readEpoch: the usual form at its fixed places
//       reference: readEpochByParts
//       chosen in: readEpoch
//       held by:   EpochColumnsTest.TheUsualFormReadsAsPartByPart
//   jsonStringEnd, csvFieldEnd, lineEnd, equalsOrLineEnd: sixteen bytes at a time
//       reference: their *ByBytes twins
//       chosen in: each of them
//       held by:   ByteScanTest.EachScanStopsWhereItsReferenceStops
//   findStopBy16: the markup guard's stops sixteen bytes at a time
//       reference: findStopOneByOne
//       chosen in: scanTo
//       held by:   MarkupGuardTest.TheWideScanFindsTheFirstStopAsTheOneByOne
//
// A portable build (-DTLE_PORTABLE=ON, textnum/wide_bytes.h) leaves the
// wide paths out altogether and takes their one-by-one twins.
#pragma once

namespace tle::fast_paths {

// The environment variable that makes the program take every reference:
// "1" takes them; unset, empty or anything else, the fast paths.
inline constexpr const char* environmentSwitch = "TLE2ORBEL_REFERENCE_PATHS";

// Whether the environment held TLE2ORBEL_REFERENCE_PATHS=1 at the start:
// read once, before main (false until then).
extern const bool references;

}  // namespace tle::fast_paths
