# Debian package of the program.
