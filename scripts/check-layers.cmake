# Checks that includes between the source folders point one way, down the layers below.
# A folder may include its own files and those of any folder listed before it; anything else is
# printed as "file: include" and the check fails. A strict order leaves no room for a cycle.
#   cmake -DROOT=<source folder> -P scripts/check-layers.cmake

# Bottom first, one layer an entry; the folders of an entry joined with "+" share that layer and
# include neither the other (browser and print).
set(layers base formats effects document tools common image browser+print app)

if(NOT ROOT)
  get_filename_component(ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

set(rank 0)
set(folders "")
foreach(layer IN LISTS layers)
  string(REPLACE "+" ";" members "${layer}")
  foreach(folder IN LISTS members)
    set(rank_${folder} ${rank})
    list(APPEND folders ${folder})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

set(faults 0)
foreach(folder IN LISTS folders)
  file(GLOB sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      if(NOT included MATCHES "^([A-Za-z_]+)/")
        continue() # a file of the same folder, or one generated beside it
      endif()
      set(target "${CMAKE_MATCH_1}")
      if(NOT DEFINED rank_${target} OR target STREQUAL folder)
        continue()
      endif()
      if(NOT rank_${target} LESS rank_${folder})
        file(RELATIVE_PATH shown "${ROOT}" "${source}")
        message("${shown}: ${included}")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} includes point up or across the layers")
endif()
message("Every include points down the layers")
