# cmake -DFROM=<full station> -DTO=<lite station> "-DPROGRAMS=<file;...>" -P mirror_station.cmake
# Brings into the lite station folder what the build puts into the full one and both editions
# share: every file of Resource/ (device libraries, error texts, theme) except the bench, which
# each station keeps for itself, and the programs the build puts beside the full edition's
# executable (PROGRAMS: the bench and records tools and whatever else is built there).
foreach(var FROM TO)
  if(NOT ${var})
    message(FATAL_ERROR "mirror_station.cmake: ${var} is not set")
  endif()
endforeach()

set(bench_files "^bench(\\.state)?\\.json")

file(GLOB_RECURSE shared LIST_DIRECTORIES false RELATIVE ${FROM}/Resource ${FROM}/Resource/*)
foreach(file ${shared})
  get_filename_component(name ${file} NAME)
  get_filename_component(folder ${file} DIRECTORY)
  if(name MATCHES "${bench_files}")
    continue()
  endif()
  file(COPY ${FROM}/Resource/${file} DESTINATION ${TO}/Resource/${folder})
endforeach()

foreach(program ${PROGRAMS})
  file(COPY ${program} DESTINATION ${TO})
endforeach()
