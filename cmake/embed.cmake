# wexo_embed_files(OUT_VAR NAME SYMBOL FILE [SYMBOL FILE ...])
#
# Links files into the program at build time: writes one assembler source,
# build/generated/embedded_NAME.S, in which each FILE becomes the bytes
# between the symbols SYMBOL and SYMBOL_end (read them with
# common/embedded.h), and sets OUT_VAR to that source. A changed file
# rebuilds it.
function(wexo_embed_files out_var name)
  set(asm ${CMAKE_BINARY_DIR}/generated/embedded_${name}.S)
  set(text "    .section .rodata\n")
  set(files)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs symbol file)
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    list(APPEND files ${path})
    string(APPEND text "    .global ${symbol}\n${symbol}:\n    .incbin \"${path}\"\n"
                       "    .global ${symbol}_end\n${symbol}_end:\n")
  endwhile()
  string(APPEND text "    .section .note.GNU-stack,\"\",@progbits\n")
  file(CONFIGURE OUTPUT ${asm} CONTENT "${text}")
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS "${files}")
  set(${out_var} ${asm} PARENT_SCOPE)
endfunction()
