# `cmake --graphviz=libs.dot build` draws the library graph. Test programs are left out:
# their test discovery step names the program itself, which the drawing shows as a loop.
set(GRAPHVIZ_EXECUTABLES FALSE)
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
