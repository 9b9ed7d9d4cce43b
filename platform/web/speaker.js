// SPDX-License-Identifier: MIT
// The speaker's audio worklet: it plays, in order and without a frame lost, the blocks of
// samples that the program renders on the page (the synthesiser runs the music tick at
// their exact frames), and asks for the next ones while something sounds. When the page
// says that what follows is silence it plays silence of its own and asks for nothing, so
// that a page waiting for a key sleeps.

class KalvorinthSpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    var given = options.processorOptions;
    this.lead = given.lead;      // the frames it keeps in hand while something sounds
    this.blocks = given.blocks;  // Float32Arrays still to play, the first from frame this.at
    this.at = 0;
    this.held = this.blocks.reduce(function (n, block) { return n + block.length; }, 0);
    this.more = false;           // the page renders more: ask for it
    this.asked = false;
    this.port.onmessage = this.take.bind(this);
  }

  take(event) {
    var message = event.data;
    if (message === 'flush') {
      this.blocks = [];
      this.held = this.at = 0;
      this.more = false;
      return;
    }
    this.blocks.push(message.samples);
    this.held += message.samples.length;
    this.more = message.more;
    this.asked = false;
  }

  process(inputs, outputs) {
    var out = outputs[0][0];
    var done = 0;
    while (done < out.length && this.blocks.length) {
      var block = this.blocks[0];
      var n = Math.min(out.length - done, block.length - this.at);
      out.set(block.subarray(this.at, this.at + n), done);
      done += n;
      this.at += n;
      this.held -= n;
      if (this.at === block.length) {
        this.blocks.shift();
        this.at = 0;
      }
    }
    out.fill(0, done);
    // Asked for when a quarter of the lead is played, so that the page renders a quarter
    // of it at a time.
    if (this.more && !this.asked && this.held <= this.lead * 3 / 4) {
      this.asked = true;
      this.port.postMessage(this.lead - this.held);
    }
    return true;
  }
}

registerProcessor('kalvorinth-speaker', KalvorinthSpeaker);
