#include "mainwindow/AppMain.h"

int main(int argc, char *argv[]) { return APP_Main(argc, argv); }
