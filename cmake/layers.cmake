# Who may use whom, written once. Each module is one folder of src/ and one library,
# rivex_NAME; it links the modules after USES and nothing else, and its files include
# headers of its own folder and of those modules only (the test includes_follow_the_layers
# reads every #include of src/ against this table). A module uses only modules above it in
# the table, so that the table reads from the machine up and has no cycle.
#   rivex_layer(NAME FOLDER [PROGRAM] [USES name...])
# PROGRAM marks the modules of the program itself, which every host runs.
function(rivex_layer name folder)
  cmake_parse_arguments(PARSE_ARGV 2 layer "PROGRAM" "" "USES")
  set_property(GLOBAL APPEND PROPERTY RIVEX_LAYERS ${name})
  set_property(GLOBAL PROPERTY RIVEX_LAYER_${name}_FOLDER ${folder})
  set_property(GLOBAL PROPERTY RIVEX_LAYER_${name}_USES ${layer_USES})
  if(layer_PROGRAM)
    set_property(GLOBAL APPEND PROPERTY RIVEX_PROGRAM_LAYERS ${name})
  endif()
endfunction()

# The emulated PC, and the program's modules on it.
rivex_layer(platform platform PROGRAM)
rivex_layer(assets assets PROGRAM USES platform)
rivex_layer(writers writers PROGRAM USES platform)
rivex_layer(probe probe PROGRAM USES platform)
rivex_layer(report report PROGRAM USES platform)
rivex_layer(ansi ansi PROGRAM USES platform)
rivex_layer(effects effects PROGRAM USES platform ansi assets probe writers)
rivex_layer(reader reader PROGRAM USES platform effects probe writers)
rivex_layer(core core PROGRAM USES platform ansi effects probe reader report writers)

# What more than one host needs, each folder named for what it does: the look of a frame
# (what a monitor shows for it, cells and colours, once), the encoders that write a look
# out (the VGA font's raster, PNG, sixel, kitty, text rows), what every host shares (key
# sinks, the key phase, the monitor of the hosts that draw pixels, the wait), messages made
# of outside bytes, the headless host, archives as the DOS folder.
rivex_layer(look hosts/look USES platform)
rivex_layer(encode hosts/encode USES platform look)
rivex_layer(common hosts/common USES platform look encode)
rivex_layer(messages hosts/messages USES platform)
rivex_layer(headless hosts/headless USES platform look common)
rivex_layer(archive hosts/archive USES platform messages look)

# The hosts and the tools, each the program with what it meets the world through.
rivex_layer(terminal hosts/terminal USES platform core writers archive messages look encode common)
rivex_layer(shot hosts/shot USES platform ansi core probe headless messages look encode)
rivex_layer(vga hosts/vga USES platform core archive messages look encode common)
rivex_layer(web hosts/web USES platform core look encode common)
rivex_layer(check tools/check USES platform core reader writers headless messages look)

# rivex_layer_targets(NAME VARIABLE): the libraries module NAME links, rivex_USE for each.
function(rivex_layer_targets name variable)
  get_property(uses GLOBAL PROPERTY RIVEX_LAYER_${name}_USES)
  list(TRANSFORM uses PREPEND rivex_)
  set(${variable} ${uses} PARENT_SCOPE)
endfunction()

# rivex_layer_folders(NAME VARIABLE): the folders of module NAME and of every module it
# uses, near or far: what a program of that module is built from.
function(rivex_layer_folders name variable)
  set(folders)
  set(pending ${name})
  set(seen)
  while(pending)
    list(POP_FRONT pending module)
    if(module IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${module})
    get_property(folder GLOBAL PROPERTY RIVEX_LAYER_${module}_FOLDER)
    get_property(uses GLOBAL PROPERTY RIVEX_LAYER_${module}_USES)
    list(APPEND folders ${folder})
    list(APPEND pending ${uses})
  endwhile()
  set(${variable} ${folders} PARENT_SCOPE)
endfunction()
