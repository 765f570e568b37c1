# Copies FILES (separated by "|") into STAGE, gives them mode 0644 and the
# time held in EPOCH_FILE, and the folder that time too:
#   cmake -DSTAGE=... -DEPOCH_FILE=... -DFILES=a|b -P stage.cmake
file(STRINGS ${EPOCH_FILE} epoch LIMIT_COUNT 1)
string(REPLACE "|" ";" files "${FILES}")
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(CHMOD ${STAGE} DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(staged)
foreach(file IN LISTS files)
  get_filename_component(name ${file} NAME)
  file(COPY_FILE ${file} ${STAGE}/${name})
  file(CHMOD ${STAGE}/${name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND staged ${STAGE}/${name})
endforeach()
# CMake cannot set a file's time; touch(1) can, and the build runs on Linux.
execute_process(COMMAND touch --no-dereference --date=@${epoch} ${staged} ${STAGE}
  COMMAND_ERROR_IS_FATAL ANY)
