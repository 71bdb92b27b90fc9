# The tests that run longest, with their seconds under the sanitizers on
# two cores, as each test's COST: ctest starts the costliest first. A fresh
# tree has no timings of its own, and ctest would start these in the order
# of the list, the last of them on its own at the end while the other core
# idles. A test left out of this list, or one no longer there, only moves in
# the order; a new test that takes more than a few seconds belongs here.
# Read by ctest after the test programs' lists (tests/CMakeLists.txt).
set_tests_properties(BarPicture.PlatesStayBehindLabelsAndLabelsClearThePill PROPERTIES COST 14)
set_tests_properties([=[Screens/NarrowButtons.SymbolsMarksAndPillsStandWholeInTheirButtons/2560x1440_s2_bottom  # GetParam() = 2560x1440 scale 2 bottom from app 18]=] PROPERTIES COST 26)
set_tests_properties([=[Screens/NarrowButtons.SymbolsMarksAndPillsStandWholeInTheirButtons/2560x1440_s2_top_demo_bar  # GetParam() = 2560x1440 scale 2 top_demo_bar from app 25]=] PROPERTIES COST 26)
set_tests_properties([=[Screens/NarrowButtons.SymbolsMarksAndPillsStandWholeInTheirButtons/1920x1080_s1_bottom  # GetParam() = 1920x1080 scale 1 bottom from app 0]=] PROPERTIES COST 18)
set_tests_properties([=[Screens/NarrowButtons.SymbolsMarksAndPillsStandWholeInTheirButtons/1920x1080_s1_top_demo_bar  # GetParam() = 1920x1080 scale 1 top_demo_bar from app 7]=] PROPERTIES COST 18)
set_tests_properties([=[Screens/NarrowButtons.SymbolsMarksAndPillsStandWholeInTheirButtons/1920x1080_s2_bottom  # GetParam() = 1920x1080 scale 2 bottom from app 14]=] PROPERTIES COST 16)
set_tests_properties([=[Screens/NarrowButtons.SymbolsMarksAndPillsStandWholeInTheirButtons/1920x1080_s2_top_demo_bar  # GetParam() = 1920x1080 scale 2 top_demo_bar from app 21]=] PROPERTIES COST 18)
set_tests_properties(OutlineCache.SameCellsAsTheWalkForEveryGlyphSizeShearAndPen PROPERTIES COST 8)
set_tests_properties(Soak.AnHourOfChurnLeavesTheBarWhole PROPERTIES COST 7)
set_tests_properties(Conf.ASaveToldWrittenStaysThoughTheOtherBarsSyncIsSlow PROPERTIES COST 3)
set_tests_properties(BidiConformance.BidiTestFile PROPERTIES COST 3)
set_tests_properties(Cut.TheKeptLettersShapeAsInTheWholeWord PROPERTIES COST 3)
set_tests_properties(Draw.EveryRouteDrawsWhatFreeTypeDraws PROPERTIES COST 3)
set_tests_properties(CompositeHash.PainterShapes PROPERTIES COST 3)
set_tests_properties(Conf.ThreeBarsOnASlowDiskEachGetTheirSaveIntoTheFile PROPERTIES COST 2)
set_tests_properties(CompositeHash.Outlines PROPERTIES COST 2)
set_tests_properties(ScrolledPicture.EveryTurnMovesTheContentAt1600x900Scale3 PROPERTIES COST 2)
set_tests_properties(DepositCache.ReplayedGlyphsLeaveTheCellsTheWalkLeaves PROPERTIES COST 2)
set_tests_properties(TtfCorpus.MutatedFixtureFonts PROPERTIES COST 2)
set_tests_properties(PlaceScenario.EveryPopupOnTheBarsMonitor PROPERTIES COST 2)
set_tests_properties(CompositeHash.ShapesOverGrounds PROPERTIES COST 2)
set_tests_properties(CompositeHash.CoverageOntoGrounds PROPERTIES COST 2)
set_tests_properties(BarScenario.FocusRing PROPERTIES COST 2)
set_tests_properties(Utf8.StrictAgreesWithIcu PROPERTIES COST 2)
set_tests_properties(LiveX.PointerAndKeysThroughTheXServerReachTheWindowAndItShowsTheScreenshot PROPERTIES COST 2)
set_tests_properties(LiveX.ClicksOnTheLiveWindowRaiseATaskStartTheLauncherAndOpenTheCalendar PROPERTIES COST 1)
set_tests_properties(Measure.WidthsAgreeWithHarfBuzz PROPERTIES COST 1)
set_tests_properties(Machine.LongTimelinesRunInLinearTime PROPERTIES COST 1)
set_tests_properties(BidiConformance.BidiCharacterTestFile PROPERTIES COST 1)
set_tests_properties(OnMesa.BoxPassesMatchTheProcessor PROPERTIES COST 1)
set_tests_properties(WlibWidgetsShot.LightAndDarkAtScalesOneAndTwo PROPERTIES COST 1)
set_tests_properties(LiveX.CtrlAltAOpensQuickSettingsAndTheScreenIsShownOneToOne PROPERTIES COST 1)
set_tests_properties(PopupPicture.WideScreenAtScale3 PROPERTIES COST 1)
set_tests_properties(Files.TwoProcessesReplacingAtOnceLeaveOneWholeVersion PROPERTIES COST 1)
set_tests_properties([=[Monitors/EveryArrangement.EachPopupStaysBesideItsBarAndScrollsSidewaysOnlyWhenTooNarrow/14_head0_s3  # GetParam() = three, bar on monitor 0, scale 3]=] PROPERTIES COST 1)
set_tests_properties([=[Monitors/EveryArrangement.EachPopupStaysBesideItsBarAndScrollsSidewaysOnlyWhenTooNarrow/2_head0_s3  # GetParam() = above, bar on monitor 0, scale 3]=] PROPERTIES COST 1)
set_tests_properties([=[Monitors/EveryArrangement.EachPopupStaysBesideItsBarAndScrollsSidewaysOnlyWhenTooNarrow/11_head0_s3  # GetParam() = across y = 0, bar on monitor 0, scale 3]=] PROPERTIES COST 1)
set_tests_properties(WidgetsGallery.WritesSheet PROPERTIES COST 1)
set_tests_properties(LiveX.TheTaskbarRunsOnTheRealClockUntilItsWindowIsClosed PROPERTIES COST 1)
set_tests_properties(LiveSaves.AnotherUsersLockOnEtcHoldsUpNoClickAndThePinsAreSavedOnceItLetsGo PROPERTIES COST 8)
set_tests_properties(LiveSaves.ASecondBarStoppedInsideItsSaveHoldsUpNoClickAndTheLaterPinOrderWins PROPERTIES COST 8)
set_tests_properties(LiveSaves.OnASlowDiskAnotherProgramRewritingTheThemeFileHoldsUpNoClickPastAWrite PROPERTIES COST 7)
set_tests_properties(LiveSaves.TheDarkTileIsDarkAtOnceWhileAnotherHoldsTheTurnAndSavedOnceItLetsGo PROPERTIES COST 4)
set_tests_properties(LiveSaves.AStreamOfClicksWhileASaveWaitsTriesItAgainOnlyAtItsPace PROPERTIES COST 8)
set_tests_properties(LiveSaves.TheEdgeDroppedOnA1sDiskIsOnScreenBeforeItsSavesFirstSyncEnds PROPERTIES COST 4)
set_tests_properties(LiveSaves.TheDarkTileOnA1sDiskIsOnScreenBeforeItsSavesFirstSyncEnds PROPERTIES COST 3)
set_tests_properties(LiveSaves.TheEdgeDroppedOnA300msDiskIsOnScreenBeforeItsSavesFirstSyncEnds PROPERTIES COST 2)
set_tests_properties(LiveSaves.TheDarkTileOnA300msDiskIsOnScreenBeforeItsSavesFirstSyncEnds PROPERTIES COST 2)

# The live group: each test runs the bar on a private X server, and judges
# it by the wall clock. Two of them at once, each with its bar, server and
# watcher, left each bar a third of a processor on two cores and made their
# answers late for no fault of the bar's: they run one at a time (beside
# the rest of the suite).
foreach(live_test
    LiveSaves.AnotherUsersLockOnEtcHoldsUpNoClickAndThePinsAreSavedOnceItLetsGo
    LiveSaves.ASecondBarStoppedInsideItsSaveHoldsUpNoClickAndTheLaterPinOrderWins
    LiveSaves.TheDarkTileIsDarkAtOnceWhileAnotherHoldsTheTurnAndSavedOnceItLetsGo
    LiveSaves.OnASlowDiskAnotherProgramRewritingTheThemeFileHoldsUpNoClickPastAWrite
    LiveSaves.TheEdgeDroppedOnA300msDiskIsOnScreenBeforeItsSavesFirstSyncEnds
    LiveSaves.TheEdgeDroppedOnA1sDiskIsOnScreenBeforeItsSavesFirstSyncEnds
    LiveSaves.TheDarkTileOnA300msDiskIsOnScreenBeforeItsSavesFirstSyncEnds
    LiveSaves.TheDarkTileOnA1sDiskIsOnScreenBeforeItsSavesFirstSyncEnds
    LiveSaves.AStreamOfClicksWhileASaveWaitsTriesItAgainOnlyAtItsPace
    LiveX.PointerAndKeysThroughTheXServerReachTheWindowAndItShowsTheScreenshot
    LiveX.AResizedWindowKeepsTheAspectAndThePointerFindsTheSamePlace
    LiveX.AMessageToAWindowAlreadyGoneDoesNotEndTheRun
    LiveX.TheTaskbarRunsOnTheRealClockUntilItsWindowIsClosed
    LiveX.ClicksOnTheLiveWindowRaiseATaskStartTheLauncherAndOpenTheCalendar
    LiveX.CtrlAltAOpensQuickSettingsAndTheScreenIsShownOneToOne
    LiveX.AFrameHeldForTheDisplaysPaceShowsWhileTheProgramWaitsForItsDisk)
  set_tests_properties(${live_test} PROPERTIES RESOURCE_LOCK live_display)
endforeach()
