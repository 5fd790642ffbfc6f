// Entry and seams of the structure-tree engine.
#pragma once

int engine_main(int argc, char **argv);
