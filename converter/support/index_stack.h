// The index stack: directory pointers carried from the IGES writers of sub-entities to their
// parent, in frames; each frame is a queue (taken from its oldest entry).
#pragma once

void stack_init();
void stack_reset();
// Appends a value; returns the new count.
int stack_push(int value);
// Saves the frame base as an entry and starts a new frame after it.
void stack_open_frame();
// Takes the oldest entry of the current frame; an emptied frame closes itself.
int stack_pop();
// The last pushed entry.
int stack_top();
void stack_release();
// Number of integers held (frame bases included) and the current frame base.
int stack_count();
int stack_frame_base();
// The logical capacity: 20 at start, grown by 20 whenever a push finds the stack full.
int stack_capacity();
