# Layers point one way: the core (with its preprocessors) and the platform
# layer include nothing of the shell or the engines, and the shell includes no
# engine header (it binds the engine linked through the core's declarations).
# Run at every build before the core is compiled; a breach stops the build.
set(breaches "")
foreach(rule "core|shell|stree|ftree" "platform|shell|stree|ftree" "shell|stree|ftree")
  string(REPLACE "|" ";" parts "${rule}")
  list(POP_FRONT parts folder)
  list(JOIN parts "\\|" alternatives)
  string(REPLACE "\\|" "|" alternatives "${alternatives}")
  file(GLOB_RECURSE files "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
  foreach(f ${files})
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(\\.\\./)*(${alternatives})/")
    foreach(line ${lines})
      file(RELATIVE_PATH rel "${ROOT}" "${f}")
      string(APPEND breaches "  ${rel}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(breaches)
  message(FATAL_ERROR "layer breach: a lower layer includes a higher one\n${breaches}")
endif()
