// For the board's trace only: the exchange the board is in and the data bytes it has received in it, so that a
// byte named by its place in the data is found in the waveform. Bound into crc_board in the traced models
// (virtual_board/simulation/CMakeLists.txt); the gateware itself, its proofs and its bitstreams never carry it.
`default_nettype none

module trace_counts (
    input wire       clk,
    // crc_board's and its framer's signals, as the framer takes a header byte or a data byte
    input wire       rx_strobe,
    input wire       break_ended,
    input wire       answering,
    input wire       awaiting_break,
    input wire       header_complete,
    input wire [3:0] header_count
);

    reg [31:0] exchange   = 32'd0;  // headers taken whole since configuration: 1 through the first exchange
    reg [31:0] data_bytes = 32'd0;  // data bytes received since that header: data byte N (from 0) makes it N + 1

    // The framer's own condition for a byte it takes from the receiver.
    wire taken = rx_strobe && !break_ended && !answering && !awaiting_break;

    always @(posedge clk) begin
        if (taken && header_complete) data_bytes <= data_bytes + 32'd1;
        if (taken && header_count == 4'd7) begin
            exchange   <= exchange + 32'd1;
            data_bytes <= 32'd0;
        end
    end

endmodule

bind crc_board trace_counts counts (
    .clk(clk), .rx_strobe(rx_strobe), .break_ended(break_ended), .answering(answering),
    .awaiting_break(framer.awaiting_break), .header_complete(framer.header_complete),
    .header_count(framer.header_count)
);

`default_nettype wire
