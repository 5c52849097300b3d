# Runs before every case: a :VELTA: directory of the case's own, with the main form and
# the report layout only, so that no settings, help table or other form of the build
# tree reach a case. A case's setup adds what it needs.
mkdir -p app
ln -s "$APP/VELTA.so" app/VELTA.so
ln -s "$APP/VELTARP.VRL" app/VELTARP.VRL
