// What follows a capture once the picture stands in the editor and the window is back:
// history, copy and save, as the settings ask. This is the one place the capture flow hands
// its picture on; the actions themselves come with the output features.

/** Takes the final capture image text (whole display or cut-out). Never fails. */
export async function afterCapture(picture: string): Promise<void> {
  void picture;
}
