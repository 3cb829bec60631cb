# The preview player and its decoder; the tests encode their own logos.
marlune_test(preview_tests GUI
    SOURCES mpegpicture_test.cpp mediaplayer_test.cpp)
