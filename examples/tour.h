// The tour's topics, one file each.
#ifndef ZEQKEL_TOUR_H
#define ZEQKEL_TOUR_H

void ShowObjects();
void ShowStrings();
void ShowContainers();
void ShowOrderedContainers();
void ShowSorting();
void ShowFiles();
void ShowTracingAndMessages();
void ShowValues();

#endif
