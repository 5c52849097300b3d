# Sourced by a case's setup: a :VELTA: directory of the case's own holding only the main
# form's module, so that no settings, help table or other form of the build tree leak
# into the case.
mkdir -p app
ln -s "$APP/VELTA.so" app/VELTA.so
