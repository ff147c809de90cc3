# Makes LINK a symbolic link to TARGET by a relative path, so that a build
# tree moved or copied elsewhere links to its own file.
#   cmake -DTARGET=... -DLINK=... -P RelativeLink.cmake
get_filename_component(link_dir "${LINK}" DIRECTORY)
file(RELATIVE_PATH relative "${link_dir}" "${TARGET}")
file(REMOVE "${LINK}")
file(CREATE_LINK "${relative}" "${LINK}" SYMBOLIC)
