#pragma once

// Every command of the main window. Menu items, keys, panel cells, dropped files, plug-in items, the
// hand-tool pop-up menu and the batch driver all reach the program as one of these ids (main_command).
enum CommandId : int {
  // Help and exit.
  kCmdVersion = 104,  // version and environment dialog
  kCmdExit = 105,
  kCmdResizeAdjust = 122,  // size adjustment on resize
  kCmdHandToolParams = 128,
  kCmdPitch = 138,
  kCmdControlPoint = 154,
  kCmdStartupState = 208,
  kCmdCommandPalette = 213,
  kCmdHelp = 801,

  // Hand-tool pop-up menu: the mouse modes.
  kCmdMouseHeightPickStop = 248,  // mode 8
  kCmdMouseHeightPickAny = 249,   // mode 9
  kCmdMouseMeasure = 250,         // mode 1
  kCmdMouseWelding = 251,         // mode 2
  kCmdMouseGrinder = 252,         // mode 3
  kCmdMouseSander = 253,          // mode 4
  kCmdMouseLineSearch = 254,      // mode 5
  kCmdMouseBrush = 255,           // mode 6
  kCmdMouseSpatula = 256,         // mode 7
  kCmdMouseRotate = 257,          // mode 11
  kCmdMouseLight = 261,           // mode 14

  // NC data menu.
  kCmdNcSelect = 32771,
  kCmdNcSelectOptimumWork = 32772,
  kCmdCuttingReport = 32773,  // also the base of the run continuations (32773 + RunMode)
  kCmdNcEdit = 32813,

  // Run menu.
  kCmdRunReal = 32774,
  kCmdRunSkip = 32775,
  kCmdRunResult = 32776,
  kCmdRunTipPath = 32777,
  kCmdRunPointPath = 32778,
  kCmdRunOptimize = 32831,
  kCmdRunFastSkip = 32881,
  kCmdRunFastResult = 32882,
  kCmdBlockSkip = 32852,
  kCmdStopNone = 32853,  // 32853 + StopMode
  kCmdStopM00 = 32854,
  kCmdStopM01 = 32855,
  kCmdStopSingleBlock = 32856,
  kCmdStopDefined = 32857,
  kCmdRapidCheckOff = 32837,
  kCmdRapidCheckStop = 32833,
  kCmdRapidCheckPause = 32897,
  kCmdHolderCheckIgnore = 32838,
  kCmdHolderCheckRequired = 32874,
  kCmdHolderCheckCut = 32880,
  kCmdHolderCheckStop = 32839,
  kCmdHolderCheckPause = 32898,
  kCmdFluteCheckOff = 32845,
  kCmdFluteCheckRequired = 32847,
  kCmdFluteCheckStop = 32846,
  kCmdFluteCheckPause = 32899,
  kCmdChipCheckOff = 32875,
  kCmdChipCheckRequired = 32876,
  kCmdChipCheckStop = 32877,
  kCmdChipCheckPause = 32900,
  kCmdToolRadiusOffsets = 32841,
  kCmdToolLengthOffsets = 32842,
  kCmdWorkCoordinates = 32884,

  // Workpiece menu.
  kCmdWorkLoadPlain = 32784,
  kCmdWorkLoadRotated = 32850,
  kCmdWorkLoadPressed = 32785,
  kCmdWorkDefineTwoPoints = 32787,
  kCmdWorkDefineFromOrigin = 32901,
  kCmdWorkSaveFile = 32786,
  kCmdWorkMerge = 32895,
  kCmdWorkRotateMirror = 32826,
  kCmdWorkMove = 32827,
  kCmdWorkOffset = 32788,
  kCmdWorkXyzCut = 32817,
  kCmdWorkThinning = 32896,
  kCmdPaintAll = 32789,
  kCmdPaintRemove = 32790,
  kCmdPenColourRemove = 32820,
  kCmdPenPaintEmphasis = 32894,
  kCmdRemovedVolume = 32822,
  kCmdBasicModelFile = 32851,
  kCmdDifferencePainting = 32893,
  kCmdPrint = 32815,
  kCmdSaveImage = 32889,

  // Definition files menu.
  kCmdToolFile = 32781,
  kCmdControllerFile = 32782,
  kCmdMachineFile = 32783,

  // Display menu.
  kCmdToolDisplay = 32883,
  kCmdToolDialog = 32816,
  kCmdAxes = 32828,
  kCmdProgressBar = 32829,
  kCmdBoundingBox = 32840,
  kCmdPathWhileCutting = 32796,
  kCmdPathOnResult = 32798,
  kCmdPathPoints = 32800,
  kCmdDiscoloration = 32819,
  kCmdColours = 32779,
  kCmdColourByPen = 32843,
  kCmdColourByDirection = 32844,
  kCmdMeshDisplay = 32872,
  kCmdDisplayPrecision = 32879,  // also the base of the fast-run continuations (32879 + RunMode)
  kCmdDifferenceTemporary = 32891,
  kCmdDifferenceConstant = 32892,
  kCmdZoomRate = 32812,

  // Options menu.
  kCmdSound = 32794,
  kCmdSaveLevel1 = 32864,  // 32863 + SAVE_LEVEL
  kCmdSaveLevel2 = 32865,
  kCmdSaveLevel3 = 32866,
  kCmdDataLevelAll = 32867,      // undo buffers and line numbers kept
  kCmdDataLevelNoLines = 32868,  // undo buffers only
  kCmdDataLevelNoUndo = 32869,   // line numbers only
  kCmdDataLevelNeither = 32870,

  // Output and help menus.
  kCmdNcOutput = 32793,
  kCmdWebPage = 32821,

  // Plug-in items.
  kCmdModifierBase = 32910,  // 32911 + slot: workpiece-modifier plug-in items (slots 0..2)
  kCmdModifierFirst = 32911,
  kCmdModifierLast = 32913,
  kCmdNcCommentToggle = 32931,
  kCmdSimulatorBase = 32940,  // 32941 + slot: simulation plug-in runs (slots 0..2)
  kCmdSimulatorFirst = 32941,
  kCmdSimulatorLast = 32943,
};

// Bases of the run continuations: base + RunMode while a run is paused.
inline constexpr int kCmdRunContinueBase = kCmdCuttingReport;
inline constexpr int kCmdFastRunContinueBase = kCmdDisplayPrecision;
