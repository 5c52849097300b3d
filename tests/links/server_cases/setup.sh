# The tables of the link forms' sessions (../cases/setup.sh).
source "$HERE/../cases/setup.sh"
