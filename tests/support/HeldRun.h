// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Holds a run of the program under test at a chosen point, as long as a test needs: the next
// run to take the lock on its project folder (flock on the folder, its first step that counts)
// waits there until the test releases it, whatever the run's size or the machine's speed.
// Linking this into a test program puts flock of that program (and only of it) through here;
// nothing of it is in the installed program.
namespace HeldRun {

// The next lock taken on a folder waits for release().
void arm();
// Waits, without the event loop, until an armed lock is waiting; false after `ms`.
bool waitUntilHeld(int ms = 30000);
// Lets the held lock (or the next one, if none waits yet) go on; disarms.
void release();

// Waits, without the event loop, until the thread that was held has ended: the run has
// returned, and all it handed to the window thread is queued there. False after `ms`.
bool waitUntilHeldThreadEnded(int ms = 30000);

} // namespace HeldRun
