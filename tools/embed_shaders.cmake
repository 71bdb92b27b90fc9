# Writes the GPU renderer's shader texts into one C++ source at build time:
#   cmake -DDIR=<folder of the .glsl files> -DOUT=<file.cpp> -P embed_shaders.cmake
set(text "// Made from the shader sources at build time; do not edit.\nnamespace gpu {\n")
foreach(pair GPU_VS:gpu_vs GPU_FS:gpu_fs GPU_FS_PHOTO:gpu_fs_photo)
  string(REPLACE ":" ";" parts "${pair}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  file(READ "${DIR}/${file}.glsl" body)
  string(APPEND text "extern const char ${name}[];\nconst char ${name}[] = R\"glsl(${body})glsl\";\n")
endforeach()
string(APPEND text "} // namespace gpu\n")
file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
